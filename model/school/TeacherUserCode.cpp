#include "model/school/TeacherUserCode.h"

#include "core/TBaseClasse.h"
#include "core/UserCodes.h"
#include "model/school/Classe_Professeurs.h"

#include <QSet>

namespace {

// The users' codes compare as they always did: a to z without case, every
// other letter as it is.
QString TeacherCodeAsciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return out;
}

QSet<QString> TeacherCodeUserCodes()
{
    QSet<QString> codes;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT USER_CODE FROM UTILISATEUR"));
    q.Open();
    for (; !q.Eof(); q.Next())
        codes.insert(TeacherCodeAsciiUpper(q.Fields(0).AsString()));
    return codes;
}

} // namespace

QString MakeUniqueTeacherUserCode(const TProfesseur *teacher, const TProfesseurs &teachers)
{
    if (!teacher || teacher->NOM.trimmed().isEmpty())
        return QString();
    const QString base = MakeUserCode(teacher->NOM, teacher->PRENOM);
    // Free among both: a code taken by a user must not be handed to a
    // teacher because only the teachers were looked at past the first try.
    const QSet<QString> users = TeacherCodeUserCodes();
    QString code = base;
    for (int n = 1; users.contains(TeacherCodeAsciiUpper(code)) || teachers.ExistsLogin(code, teacher); ++n)
        code = base + QString::number(n);
    return code;
}

QString AssignTeacherUserCode(TProfesseur *teacher, TProfesseurs &teachers)
{
    const QString code = MakeUniqueTeacherUserCode(teacher, teachers);
    if (code.isEmpty())
        return code;
    teacher->CODE_LOGIN = code;
    teachers.Add(teacher);
    teachers.Save();
    return code;
}
