#pragma once
// A record leaf of a register's tree. A register opened to its last leaf holds a million of
// them, and a category opened at a million drawings makes tens of thousands at once: item data
// stored role by role costs a list of variants and a text per leaf, so a leaf keeps its values
// as members, its texts in one string, and makes its shown text when the view asks. Its roles,
// from firstRole on: the picture's number, the row's rowid, then its texts (name, number, …).
// A text set by hand is kept and shown instead of the made one.
#include <QByteArrayView>
#include <QIcon>
#include <QString>
#include <QStringView>
#include <QTreeWidgetItem>

#include <array>
#include <initializer_list>

class LeafItem final : public QTreeWidgetItem
{
public:
    // Up to three texts kept one after another in one string: one allocation a leaf.
    class Texts
    {
    public:
        Texts(std::initializer_list<QStringView> texts);
        // The texts as the database gives them (UTF-8), decoded straight into the one string.
        static Texts fromUtf8(std::initializer_list<QByteArrayView> texts);

        QStringView operator[](int i) const;
        int count() const { return m_count; }
        void set(int i, QStringView text);

    private:
        Texts() = default;

        QString m_all;
        std::array<qsizetype, 3> m_ends{};  // where each text ends in m_all
        int m_count = 0;
    };
    // The shown text, made from the leaf's texts.
    using TextOf = QString (*)(const Texts& texts);

    LeafItem(int firstRole, int image, const QIcon& picture, qint64 rowid, Texts texts, TextOf text);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    Texts m_texts;
    QIcon m_picture;
    qint64 m_rowid;
    TextOf m_text;
    int m_firstRole;
    int m_image;
};
