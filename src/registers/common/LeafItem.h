#pragma once
// A record leaf of a register's tree. A register opened to its last leaf holds a million of
// them: item data stored role by role costs a list of variants and a text per leaf, so a leaf
// keeps its values as members and makes its text when the view asks. Its roles, from
// firstRole on: the picture's number, the row's rowid, then its texts (name, number, …). A
// text set by hand is kept and shown instead of the made one.
#include <QIcon>
#include <QTreeWidgetItem>

#include <array>

class LeafItem final : public QTreeWidgetItem
{
public:
    using Texts = std::array<QString, 3>;
    // The shown text, made from the leaf's texts.
    using TextOf = QString (*)(const Texts& texts);

    LeafItem(int firstRole, int image, const QIcon& picture, qint64 rowid, Texts texts, int textCount, TextOf text);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    Texts m_texts;
    QIcon m_picture;
    qint64 m_rowid;
    TextOf m_text;
    int m_firstRole;
    int m_image;
    int m_textCount;
};
