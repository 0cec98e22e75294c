#pragma once
// frmOutfile, "文件发放": the outgoing-document register. A child window of the main window in
// which the clerk enters, saves, views, modifies and prints outgoing documents with their main
// and copy recipients, copy counts and three annex rows, and links files to them. The behaviour
// it shares with the incoming register lives in RecordWindowBase.
#include "registers/common/window/RecordWindowBase.h"

class QGroupBox;

class frmOutfile : public RecordWindowBase
{
    Q_OBJECT
public:
    explicit frmOutfile(QWidget* parent = nullptr);
    ~frmOutfile() override;

    static Kind outgoingKind();

    // Shows a stored record read-only (the leaf click and the query jump call it).
    void ViewIssueRecord(const QString& fileName, const QString& issueNo);

    // The record routines (public for the windows that drive this one and for tests).
    void NewIssueRecord();
    void MakeIssueNo();
    void SaveIssueRecord();
    void LoadIssueTree();

    QGroupBox* Frame2 = nullptr;  // signer and deliverer, under the tab control
    QGroupBox* Frame5 = nullptr;  // tab 2: receiver, person in charge, signing content
    QGroupBox* Frame6 = nullptr;  // tab 0: the three annex rows

protected:
    void newRecord() override { NewIssueRecord(); }
    void makeNumber() override { MakeIssueNo(); }
    void saveRecord() override { SaveIssueRecord(); }
    void viewRecord(const QString& name, const QString& number) override { ViewIssueRecord(name, number); }
    RecordStore::Row recordRow(RowUse use, const QString& year, const QString& links) override;
    QString recordYear() const override;
    void typeChosen() override;
    PrintOutcome printLayout(const QString& style) override;
    void collapseAfterQueryJump() override;
    void onFieldGotFocus(int index) override;
    void onFieldLostFocus(int index) override;

private:
    void layoutControls();
    void setUpEnterWalk();
    void Form_Load();
    // The first annex row takes the file name and the pages per copy where it is empty (never
    // on a locked record).
    void fillFirstAnnexRow(bool pagesOnlyWithTopic);
    // The annex rows of one kind (topics 15–17, pages 18–20, numbers 21–23).
    QStringList annexRows(int firstField) const;
    void showAnnexRows(int firstField, const QString& stored);
};
