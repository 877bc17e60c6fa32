/*
 * Checks how a teacher's login code is built from the first name's initial and the surname, then
 * numbered until neither the UTILISATEUR table nor the teachers' list in memory holds it. The
 * first test only asks for a code, the second follows an assigned one into the PROFESSEUR row, and
 * the third expects no change when there is no surname to build from. A TProfesseurs list reads
 * its teachers from the database when it is constructed, so rows must be inserted before it.
 */
#include "model/school/Classe_Professeurs.h"
#include "model/school/TeacherUserCode.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

namespace {

class TeacherUserCodes : public SchoolDb
{
protected:
    static TProfesseur *NewCodeTeacher(const QString &nom, const QString &prenom, const QString &login = {})
    {
        auto *p = new TProfesseur;
        p->NOM = nom;
        p->PRENOM = prenom;
        p->CODE_LOGIN = login;
        return p;
    }
};

} // namespace

// The teachers' codes are those of the list in memory, saved or not: a code
// just given to a teacher not yet saved is taken.
TEST_F(TeacherUserCodes, CodeIsFreeAmongUsersAndTeachers)
{
    // Blanks inside the surname are dropped and the initial loses its accent, so élise Van Dam
    // gives EVANDAM, while the ç of Garçon stays in lower case. Comparison ignores case, and the
    // lowest free number wins: with JARDENT and JARDENT2 taken the answer is JARDENT1.
    const struct
    {
        QStringList users;
        QStringList teacherLogins;
        const char16_t *nom;
        const char16_t *prenom;
        const char16_t *code;
    } cases[] = {
        {{}, {}, u"Ardent", u"Jean", u"JARDENT"},
        {{QStringLiteral("JARDENT")}, {QStringLiteral("JARDENT1")}, u"Ardent", u"Jean", u"JARDENT2"},
        // Every try is checked against the users too.
        {{QStringLiteral("JARDENT"), QStringLiteral("jardent1")}, {}, u"Ardent", u"Jean", u"JARDENT2"},
        {{QStringLiteral("JARDENT1")}, {QStringLiteral("jardent")}, u"Ardent", u"Jean", u"JARDENT2"},
        {{QStringLiteral("jArdent")}, {}, u"Ardent", u"Jean", u"JARDENT1"},
        {{QStringLiteral("JARDENT2")}, {QStringLiteral("JARDENT")}, u"Ardent", u"Jean", u"JARDENT1"},
        {{QStringLiteral("garçon")}, {}, u"Garçon", u"", u"GARçON1"},
        {{QStringLiteral("evandam")}, {}, u"Van Dam", u"élise", u"EVANDAM1"},
        {{}, {}, u"", u"Jean", u""},
        {{}, {}, u"  ", u"Jean", u""},
    };
    for (const auto &c : cases) {
        // Users left by the previous case would still take codes, so the table is emptied first.
        Exec(QStringLiteral("DELETE FROM UTILISATEUR"));
        for (const QString &u : c.users) {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM) VALUES (:code, 'N', 'P')"));
            q.ParamByName(QStringLiteral("code")).SetAsString(u);
            q.ExecSQL();
        }
        TProfesseurs teachers;
        for (const QString &login : c.teacherLogins)
            teachers.Add(NewCodeTeacher(QStringLiteral("Autre"), login, login));
        TProfesseur teacher;
        teacher.NOM = QString::fromUtf16(c.nom);
        teacher.PRENOM = QString::fromUtf16(c.prenom);
        EXPECT_EQ(MakeUniqueTeacherUserCode(&teacher, teachers), QString::fromUtf16(c.code))
            << c.users.join(',').toStdString() << " / " << c.teacherLogins.join(',').toStdString();
    }
    EXPECT_EQ(MakeUniqueTeacherUserCode(nullptr, TProfesseurs()), QString());
}

TEST_F(TeacherUserCodes, AssignedCodeIsSavedWithTheTeacher)
{
    Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM) VALUES ('JARDENT', 'Ardent', 'J')"));
    Exec(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, CODE_LOGIN) VALUES "
                        "(1, 'Ardent', 'Julie', 'JARDENT1')"));
    // The row above was inserted with identifier 1 without drawing it, so the counter is moved up
    // and the next teacher saved gets 2.
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 1 WHERE TABLE_NAME = 'PROFESSEURS'"));
    TProfesseurs teachers;
    ASSERT_EQ(teachers.Count(), 1);
    TProfesseur *jean = NewCodeTeacher(QStringLiteral("Ardent"), QStringLiteral("Jean"));
    // JARDENT belongs to a user and JARDENT1 to the loaded teacher, which leaves JARDENT2. The
    // test never adds jean to the list itself: the count of 2 shows that the call stores him.
    EXPECT_EQ(AssignTeacherUserCode(jean, teachers), QStringLiteral("JARDENT2"));
    EXPECT_EQ(jean->CODE_LOGIN, QStringLiteral("JARDENT2"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR")), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_LOGIN FROM PROFESSEUR WHERE PRENOM = 'Jean'")).toString(),
              QStringLiteral("JARDENT2"));

    // A second teacher of the same names, once the first is saved.
    TProfesseurs reloaded;
    // Only the initial counts, so Jeanne competes for the same codes as Jean.
    TProfesseur *other = NewCodeTeacher(QStringLiteral("Ardent"), QStringLiteral("Jeanne"));
    EXPECT_EQ(AssignTeacherUserCode(other, reloaded), QStringLiteral("JARDENT3"));
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_LOGIN FROM PROFESSEUR WHERE PRENOM = 'Jeanne'")).toString(),
              QStringLiteral("JARDENT3"));
}

TEST_F(TeacherUserCodes, NoSurnameStoresNothing)
{
    TProfesseurs teachers;
    EXPECT_EQ(AssignTeacherUserCode(nullptr, teachers), QString());
    TProfesseur nameless;
    nameless.PRENOM = QStringLiteral("Jean");
    // A single blank counts as no surname, even with a first name present.
    nameless.NOM = QStringLiteral(" ");
    EXPECT_EQ(AssignTeacherUserCode(&nameless, teachers), QString());
    EXPECT_TRUE(nameless.CODE_LOGIN.isEmpty());
    EXPECT_EQ(teachers.Count(), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR")), 0);
}
