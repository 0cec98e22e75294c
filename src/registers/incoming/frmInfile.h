#pragma once
// frmInfile, "文件接收": the incoming-document register. A child window of the main window in
// which the clerk enters, saves, views, modifies and prints incoming documents and links files
// to them. The behaviour it shares with the outgoing register lives in RecordWindowBase.
#include "registers/common/window/RecordWindowBase.h"

class QGroupBox;
class QLabel;

class frmInfile : public RecordWindowBase
{
    Q_OBJECT
public:
    explicit frmInfile(QWidget* parent = nullptr);
    ~frmInfile() override;

    static Kind incomingKind();

    // Shows a stored record read-only (the leaf click and the query jump call it).
    void ViewInceptRecord(const QString& fileName, const QString& inceptNo);

    // The record routines (public for the windows that drive this one and for tests).
    void NewInceptRecord();
    void SetDefaultIssueDate();
    void MakeInceptNo();
    void SaveInceptRecord();
    void LoadInceptTree();

    QGroupBox* Frame2_0 = nullptr;  // "Frame2(0)": signer and person in charge, signing content
    QGroupBox* Frame2_1 = nullptr;  // "Frame2(1)": deliverer and receiver

protected:
    void newRecord() override { NewInceptRecord(); }
    void makeNumber() override { MakeInceptNo(); }
    void saveRecord() override { SaveInceptRecord(); }
    void viewRecord(const QString& name, const QString& number) override { ViewInceptRecord(name, number); }
    void typeChosen() override;
    PrintOutcome printLayout(const QString& style) override;
    void collapseAfterQueryJump() override;
    RecordStore::Row recordRow(RowUse use, const QString& year, const QString& links) override;
    QString recordYear() const override;
    void onFieldLostFocus(int index) override;

private:
    void layoutControls();
    void setUpEnterWalk();
    void Form_Load();
    void txtInput_Change(int index);

    bool m_copyReceiveDate = true;  // the issue date follows the receive date while typed
};
