// Every part of a template is taken for what its content is: XML under any name or type is read
// as XML, an ODT manifest by its namespace under any prefix, and the menus and toolbars a
// document brings along lose what runs a macro.
#include "WordFixtures.h"

#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

// An internal DTD declaring an external entity; each case below ends with a root that uses &e;, so
// a parser honouring the DTD would fetch it, and the part must be refused instead.
const QByteArray kEntity = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"http://example.invalid/e\">]>";

}  // namespace

// The DTD-bearing XML sits under names and relationships that don't say XML (a theme as .thmx, a
// custom item as .bin), and once in UTF-16, so only reading the bytes as XML can catch it.
TEST(WordPartKinds, XmlUnderAnyNameOrTypeIsReadAsXml)
{
    const QByteArray theme = kEntity + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                       "name=\"&e;\"/>";
    const QByteArray item = kEntity + "<root>&e;</root>";
    // An empty relationship leaves the rels part with only its head and closing tag, so the UTF-16
    // part is reached only by being in the package.
    const struct {
        const char* label;
        QString part;
        QByteArray data;
        QByteArray relationship;
    } cases[] = {
        {"theme part without a type", QStringLiteral("word/theme/theme1.thmx"), theme,
         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
         "Target=\"theme/theme1.thmx\"/>"},
        {"custom XML item named .bin", QStringLiteral("customXml/item1.bin"), item,
         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "customXml\" Target=\"../customXml/item1.bin\"/>"},
        {"the same in UTF-16", QStringLiteral("customXml/item1.bin"),
         utf16(QString::fromUtf8(item).replace(QLatin1String("?>"), QLatin1String(" encoding=\"UTF-16\"?>"))), {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        QList<Part> docx = withPart(docxParts("<w:p/>"), c.part, c.data);
        docx = withPart(docx, QStringLiteral("word/_rels/document.xml.rels"), kRelsHead + c.relationship + "</Relationships>");
        const QString error = refusal(dir, c.label, docx, ".docx");
        // Both the part's name in “ ” quotes and the refusal's fixed wording must appear, so a
        // refusal of some other part fails the case.
        EXPECT_TRUE(error.contains(QStringLiteral("“%1”").arg(c.part)) && error.contains(QStringLiteral("内部文档类型定义")))
            << c.label << ": " << error.toStdString();
    }
}

// The manifest uses the prefix "m" rather than the usual one, and the Basic module lives under
// Obj/, a folder only the manifest declares as a document; a check bound to a prefix would miss
// it.
TEST(WordPartKinds, TheOdtManifestIsReadUnderAnyPrefix)
{
    // A Basic library in an object folder that only the manifest names, under the prefix "m".
    QList<Part> odt = withPart(odtParts("<text:p>正文</text:p>"), QStringLiteral("META-INF/manifest.xml"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><m:manifest "
                               "xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" m:version=\"1.2\">"
                               "<m:file-entry m:full-path=\"/\" m:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                               "<m:file-entry m:full-path=\"content.xml\" m:media-type=\"text/xml\"/>"
                               "<m:file-entry m:full-path=\"Obj/\" m:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                               "<m:file-entry m:full-path=\"Obj/Basic/Standard/Module1.xml\" m:media-type=\"text/xml\"/>"
                               "</m:manifest>");
    odt = withPart(odt, QStringLiteral("Obj/Basic/Standard/Module1.xml"), "<module>Sub Main : Shell(\"rm\") : End Sub</module>");
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "prefix", odt, ".odt");
    // Exactly one part is reported stripped: the module, and nothing else in the package.
    EXPECT_EQ(lines(f.result.strippedParts), lines({QStringLiteral("Obj/Basic/Standard/Module1.xml")}));
    // The module is gone from the package and its manifest entry with it, so the filled document
    // names no part it no longer holds.
    EXPECT_FALSE(hasPart(f.parts, QStringLiteral("Obj/Basic")));
    EXPECT_FALSE(partData(f.parts, QStringLiteral("META-INF/manifest.xml")).contains("Basic"));
}

// Menus, toolbars and shortcuts keep their ordinary commands but lose every entry that runs a
// script, macro or service.
TEST(WordPartKinds, MenusToolbarsAndShortcutsLoseWhatRunsAMacro)
{
    // One ordinary item and one item that runs a Basic script; the script's address holds an &amp;
    // that the report shows decoded as a bare &.
    const QByteArray menu =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><menu:menubar xmlns:menu=\"http://openoffice.org/2001/menu\">"
        "<menu:menu menu:id=\".uno:PickList\"><menu:menupopup>"
        "<menu:menuitem menu:id=\".uno:Save\"/>"
        "<menu:menuitem menu:id=\"vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document\"/>"
        "</menu:menupopup></menu:menu></menu:menubar>";
    const QByteArray toolbar =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><toolbar:toolbar xmlns:toolbar=\"http://openoffice.org/2001/toolbar\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><toolbar:toolbaritem xlink:href=\".uno:Print\"/>"
        "<toolbar:toolbaritem xlink:href=\" MACRO:///Standard.Module1.Main()\"/></toolbar:toolbar>";
    // F5 runs a service; the Ctrl+P item stays an ordinary print command.
    const QByteArray keys =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><accel:acceleratorlist xmlns:accel=\"http://openoffice.org/2001/accel\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><accel:item accel:code=\"KEY_F5\" "
        "xlink:href=\"service:org.example.Runner?run\"/><accel:item accel:code=\"KEY_P\" accel:mod1=\"true\" "
        "xlink:href=\".uno:Print\"/></accel:acceleratorlist>";
    QList<Part> odt = odtParts("<text:p>正文</text:p>");
    odt = withPart(odt, QStringLiteral("Configurations2/menubar/menubar.xml"), menu);
    odt = withPart(odt, QStringLiteral("Configurations2/toolbar/custom_toolbar_1.xml"), toolbar);
    odt = withPart(odt, QStringLiteral("Configurations2/accelerator/current.xml"), keys);
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "configurations", odt, ".odt");
    // Each reported entry pairs the part with the removed target as the attribute held it after
    // decoding, such as the toolbar's leading space before MACRO.
    EXPECT_EQ(lines(f.result.strippedParts),
              lines({reference("Configurations2/menubar/menubar.xml",
                               "vnd.sun.star.script:Standard.Module1.Main?language=Basic&location=document"),
                     reference("Configurations2/toolbar/custom_toolbar_1.xml", " MACRO:///Standard.Module1.Main()"),
                     reference("Configurations2/accelerator/current.xml", "service:org.example.Runner?run")}));
    // The three kept parts are joined so that one search covers all of them.
    const QByteArray kept = partData(f.parts, QStringLiteral("Configurations2/menubar/menubar.xml")) +
                            partData(f.parts, QStringLiteral("Configurations2/toolbar/custom_toolbar_1.xml")) +
                            partData(f.parts, QStringLiteral("Configurations2/accelerator/current.xml"));
    // KEY_F5 being gone shows that the whole shortcut item is dropped, not only its target.
    for (const char* gone : {"script:", "MACRO:", "service:", "KEY_F5"})
        EXPECT_FALSE(kept.contains(gone)) << gone;
    // ".uno:Print" followed straight by the toolbar's closing tag shows the macro item was removed
    // whole, while the menu holding the removed entry stays.
    for (const char* stays : {".uno:Save", ".uno:Print\"/></toolbar", "KEY_P", ".uno:PickList"})
        EXPECT_TRUE(kept.contains(stays)) << stays;
}
