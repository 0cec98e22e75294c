/*
 * Builds the three fixed register descriptions, each only once on the first call as a
 * function-local static, and returns references that stay valid for the rest of the run. The
 * braced values fill RegisterInfo's fields in the order they are declared.
 */
#include "registers/common/RegisterInfo.h"

namespace modGeneral {

const RegisterInfo& IncomingRegister()
{
    // The field order is: table, label table, number column and window caption, then the six class
    // tree settings, then the three caption texts. The two count prefixes end in a blank so that
    // the count follows them after a space.
    static const RegisterInfo info{
        QStringLiteral("infile"),
        QStringLiteral("labelofinfile"),
        QStringLiteral("inceptno"),
        QStringLiteral("文件接收"),
        QStringLiteral("filetype"),
        QStringLiteral("fileclass"),
        QStringLiteral("incepttype"),
        QStringLiteral("in-"),
        QStringLiteral("incepttypecount"),
        QStringLiteral("In-"),
        QStringLiteral("收文 在库记录一览"),
        QStringLiteral("收文记录总数 "),
        QStringLiteral("收文当前年度记录总数 "),
    };
    return info;
}

const RegisterInfo& OutgoingRegister()
{
    static const RegisterInfo info{
        QStringLiteral("outfile"),
        QStringLiteral("labelofoutfile"),
        QStringLiteral("issueno"),
        QStringLiteral("文件发放"),
        QStringLiteral("filetype"),
        QStringLiteral("fileclass"),
        QStringLiteral("issuetype"),
        QStringLiteral("out-"),
        QStringLiteral("Issuetypecount"),
        QStringLiteral("out-"),
        QStringLiteral("发文 在库记录一览"),
        QStringLiteral("发文记录总数 "),
        QStringLiteral("发文当前年度记录总数 "),
    };
    return info;
}

const RegisterInfo& DrawingRegister()
{
    // The nine empty braces leave every class tree field and every caption field as an empty
    // string, because this register has no class tree.
    static const RegisterInfo info{
        QStringLiteral("drawing"),
        QStringLiteral("labelofdrawing"),
        QStringLiteral("requisitionno"),
        QStringLiteral("图纸收发"),
        {}, {}, {}, {}, {}, {}, {}, {}, {},
    };
    return info;
}

}  // namespace modGeneral
