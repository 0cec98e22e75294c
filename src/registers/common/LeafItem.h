#pragma once
// A record leaf of a register's tree. A register opened to its last leaf holds a million of
// them, and a category opened at a million drawings makes tens of thousands at once: item data
// stored role by role costs a list of variants and a text per leaf, so a leaf keeps its values
// as members, its texts in one string, and makes its shown text when the view asks. Its roles,
// from firstRole on: the picture's number, the row's rowid, then its texts (name, number, …).
// A text set by hand is kept and shown instead of the made one.
//
// A leaf and its texts take one piece of memory from LeafMemory (make), not the heap: the
// pages tens of thousands of new leaves fill are then not handed over one at a time.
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
    // Up to three texts kept one after another in one string; within a leaf, the string's
    // characters lie in the leaf's own memory (a text changed later takes a string of its own).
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
        friend class LeafItem;
        Texts() = default;
        // The characters copied to storage (room for m_all.size()), which the string then refers to.
        void keepIn(QChar* storage);

        QString m_all;
        std::array<int, 3> m_ends{};  // where each text ends in m_all
        int m_count = 0;
    };
    // The shown text, made from the leaf's texts.
    using TextOf = QString (*)(const Texts& texts);

    // A new leaf (not yet placed); its texts are kept in its own memory.
    static LeafItem* make(int firstRole, int image, const QIcon& picture, qint64 rowid, Texts texts, TextOf text);
    static void operator delete(void* memory) noexcept;

    qint64 rowid() const { return m_rowid; }

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    LeafItem(int firstRole, int image, const QIcon& picture, qint64 rowid, Texts texts, TextOf text);
    // The leaf and room for chars characters after it.
    static void* operator new(std::size_t size, qsizetype chars);
    static void operator delete(void* memory, qsizetype chars) noexcept;
    QChar* textStorage() { return reinterpret_cast<QChar*>(this + 1); }

    Texts m_texts;
    QIcon m_picture;
    qint64 m_rowid;
    TextOf m_text;
    int m_firstRole;
    int m_image;
};
