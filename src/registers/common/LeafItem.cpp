/*
 * Implements a record leaf that keeps its image, rowid and texts as members instead of
 * role-by-role item data. make asks for memory large enough for the object plus its characters,
 * builds the leaf, then copies the texts into that trailing room. data and setData map the roles
 * counted from firstRole onto these members; any other role goes to QTreeWidgetItem.
 */
#include "registers/common/LeafItem.h"

#include "registers/common/LeafMemory.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

LeafItem::Texts::Texts(std::initializer_list<QStringView> texts)
{
    Q_ASSERT(texts.size() <= m_ends.size());
    // The total size is summed first so that m_all grows only once. m_ends holds where each text
    // ends: "ab" and "xyz" give "abxyz" with ends {2, 5}.
    qsizetype size = 0;
    for (QStringView text : texts)
        size += text.size();
    m_all.reserve(size);
    for (QStringView text : texts) {
        m_all += text;
        m_ends[m_count++] = int(m_all.size());
    }
}

LeafItem::Texts LeafItem::Texts::fromUtf8(std::initializer_list<QByteArrayView> texts)
{
    Q_ASSERT(texts.size() <= 3);
    // Each text is whole: no state is carried from one to the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // requiredSpace is an upper bound, so the string is cut to the characters actually written
    // once decoding is done.
    qsizetype space = 0;
    for (QByteArrayView text : texts)
        space += decoder.requiredSpace(text.size());
    Texts made;
    // When every text is empty, no string is allocated, but the count is still set so that each
    // index gives an empty view.
    if (space == 0) {
        made.m_count = int(texts.size());
        return made;
    }
    made.m_all.resize(space);
    QChar* const start = made.m_all.data();
    QChar* out = start;
    for (QByteArrayView text : texts) {
        out = decoder.appendToBuffer(out, text);
        made.m_ends[made.m_count++] = int(out - start);
    }
    made.m_all.truncate(out - start);
    return made;
}

// With ends {2, 5}, index 1 starts at 2 and runs for 3 characters, giving "xyz".
QStringView LeafItem::Texts::operator[](int i) const
{
    const qsizetype begin = i > 0 ? m_ends[i - 1] : 0;
    return QStringView(m_all).sliced(begin, m_ends[i] - begin);
}

void LeafItem::Texts::set(int i, QStringView text)
{
    const int begin = i > 0 ? m_ends[i - 1] : 0;
    // grown may be negative. Replacing "ab" at index 0 with "a" in ends {2, 5} gives -1, and the
    // ends become {1, 4}.
    const int grown = int(text.size()) - (m_ends[i] - begin);
    m_all.replace(begin, m_ends[i] - begin, text.data(), text.size());
    for (int j = i; j < m_count; ++j)
        m_ends[j] += grown;
}

void LeafItem::Texts::keepIn(QChar* storage)
{
    std::copy_n(m_all.constData(), m_all.size(), storage);
    // fromRawData does not copy, so the string refers to the leaf's trailing storage for as long
    // as the leaf lives.
    m_all = QString::fromRawData(storage, m_all.size());
}

LeafItem* LeafItem::make(int firstRole, int image, const QIcon& picture, qint64 rowid, Texts texts, TextOf text)
{
    const qsizetype chars = texts.m_all.size();
    // The placement form matches operator delete(void*, qsizetype), which releases the memory if
    // the constructor throws.
    auto* leaf = new (chars) LeafItem(firstRole, image, picture, rowid, std::move(texts), text);
    // The texts are copied only after construction, because the storage lies just past the
    // finished object.
    leaf->m_texts.keepIn(leaf->textStorage());
    return leaf;
}

void* LeafItem::operator new(std::size_t size, qsizetype chars)
{
    // The characters begin right after the object, so LeafItem's alignment must also suit QChar.
    static_assert(alignof(LeafItem) >= alignof(QChar));
    return LeafMemory::allocate(size + std::size_t(chars) * sizeof(QChar));
}

void LeafItem::operator delete(void* memory) noexcept
{
    LeafMemory::release(memory);
}

void LeafItem::operator delete(void* memory, qsizetype) noexcept
{
    LeafMemory::release(memory);
}

LeafItem::LeafItem(int firstRole, int image, const QIcon& picture, qint64 rowid, Texts texts, TextOf text)
    : QTreeWidgetItem(UserType),
      m_texts(std::move(texts)),
      m_picture(picture),
      m_rowid(rowid),
      m_text(text),
      m_firstRole(firstRole),
      m_image(image)
{
    // A leaf never has children: the view neither asks nor remembers it as expanded.
    setFlags(flags() | Qt::ItemNeverHasChildren);
}

QVariant LeafItem::data(int column, int role) const
{
    if (column == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // A text set by hand is stored by the base class and takes precedence. Otherwise the
            // text is made from the leaf's texts each time the view asks.
            const QVariant text = QTreeWidgetItem::data(column, role);
            return text.isValid() ? text : QVariant(m_text(m_texts));
        }
        if (role == Qt::DecorationRole)
            return m_picture;
        // Roles from m_firstRole: +0 is the image number, +1 the rowid, +2 onward the texts in
        // order.
        if (role == m_firstRole)
            return m_image;
        if (role == m_firstRole + 1)
            return m_rowid;
        if (role >= m_firstRole + 2 && role < m_firstRole + 2 + m_texts.count())
            return m_texts[role - m_firstRole - 2].toString();
    }
    return QTreeWidgetItem::data(column, role);
}

void LeafItem::setData(int column, int role, const QVariant& value)
{
    if (column == 0) {
        if (role == Qt::DecorationRole)
            m_picture = value.value<QIcon>();
        else if (role == m_firstRole)
            m_image = value.toInt();
        else if (role == m_firstRole + 1)
            m_rowid = value.toLongLong();
        else if (role >= m_firstRole + 2 && role < m_firstRole + 2 + m_texts.count())
            m_texts.set(role - m_firstRole - 2, value.toString());
        else
            return QTreeWidgetItem::setData(column, role, value);
        // The base setData is bypassed for these roles, so the view must be told of the change
        // here.
        emitDataChanged();
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}
