/*
 * Builds and queries the banded layout model. Section builders append a Control of one kind
 * through add and return it for chained settings. Lookups by control name ignore letter case and
 * return the first match. Layout keeps at most one section of each kind, ordered as the
 * SectionKind enumeration. Row reads one record of a recordset and gives empty values outside its
 * range.
 */
#include "platform/report/Layout.h"

namespace Report {
namespace {

// Returns the control as stored in the list, not the local copy, so chained settings reach the
// section.
Control& add(Section& s, const QString& name, ControlKind kind, const QRect& rect)
{
    Control c;
    c.name = name;
    c.kind = kind;
    c.rect = rect;
    s.controls.append(c);
    return s.controls.last();
}

// Shared by the const and non-const lookups; ControlT carries the constness of the result.
template <typename SectionT, typename ControlT>
ControlT* findIn(SectionT& s, const QString& name)
{
    for (auto& c : s.controls)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

}  // namespace

Control& Section::label(const QString& name, const QRect& rect, const QString& caption)
{
    Control& c = add(*this, name, ControlKind::Label, rect);
    c.caption = caption;
    return c;
}

Control& Section::textBox(const QString& name, const QRect& rect, const QString& field)
{
    Control& c = add(*this, name, ControlKind::TextBox, rect);
    c.field = field;
    return c;
}

Control& Section::rule(const QString& name, const QRect& rect, const QColor& fill)
{
    Control& c = add(*this, name, ControlKind::Rule, rect);
    c.colour = fill;
    return c;
}

Control& Section::box(const QString& name, const QRect& rect)
{
    return add(*this, name, ControlKind::Box, rect);
}

Control& Section::line(const QString& name, const QRect& rect)
{
    return add(*this, name, ControlKind::Line, rect);
}

Control& Section::image(const QString& name, const QRect& rect, const QImage& picture)
{
    Control& c = add(*this, name, ControlKind::Image, rect);
    c.picture = picture;
    return c;
}

Control* Section::control(const QString& name)
{
    return findIn<Section, Control>(*this, name);
}

const Control* Section::control(const QString& name) const
{
    return findIn<const Section, const Control>(*this, name);
}

QVariant Row::value(const QString& column) const
{
    // An invalid row, such as index -1 or one at or past recordCount, gives an invalid QVariant
    // without reading the recordset.
    return isValid() ? m_rows->value(m_index, column) : QVariant();
}

QString Row::text(const QString& column) const
{
    return isValid() ? m_rows->text(m_index, column) : QString();
}

Section& Layout::addSection(SectionKind kind, const QString& name, int height)
{
    Section s;
    s.kind = kind;
    s.name = name;
    s.height = height;
    // Adding a kind again replaces that section in the same slot with the new empty one, dropping
    // its controls. The order still holds because the kind is unchanged.
    for (Section& existing : sections)
        if (existing.kind == kind) {
            existing = s;
            return existing;
        }
    // Kept in print order: the enumeration's order.
    int at = 0;
    // Example: with a report header and a detail present, a page header stops at index 1 and goes
    // between them.
    while (at < sections.size() && sections[at].kind < kind)
        ++at;
    sections.insert(at, s);
    return sections[at];
}

Section* Layout::section(SectionKind kind)
{
    for (Section& s : sections)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

const Section* Layout::section(SectionKind kind) const
{
    for (const Section& s : sections)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

Control* Layout::control(const QString& name)
{
    // Searches sections in print order, so a name used in two sections finds the one that prints
    // first.
    for (Section& s : sections)
        if (Control* c = s.control(name))
            return c;
    return nullptr;
}

const Control* Layout::control(const QString& name) const
{
    for (const Section& s : sections)
        if (const Control* c = s.control(name))
            return c;
    return nullptr;
}

}  // namespace Report
