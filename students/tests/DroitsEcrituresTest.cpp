// The pupil and staff writers refuse, writing nothing, a user who lacks what
// they need, and write for the user who has it.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/TDateTime.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/Inscription.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>

namespace {

// The caller owns the school returned; DroitsDb puts it straight into a unique_ptr. The last
// argument opens the year as a past one.
TEcole *NouvelleEcole(int annee, bool anneePassee)
{
    return new TEcole(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt, anneePassee);
}

// One demo database seen through two schools of the same year, one opened as the current year and
// one as a past year. The writers are run through one or the other according to the user.
struct DroitsDb
{
    DroitsDb()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({24, 0, 0});
        saved = GlobalParams;
        GlobalParams.ANNEE = school.year;
        ecole.reset(NouvelleEcole(school.year, false));
        ecolePassee.reset(NouvelleEcole(school.year, true));
    }
    ~DroitsDb()
    {
        // Both schools are freed before the global parameters are restored, and before env, which
        // is declared first and so destroyed last.
        ecolePassee.reset();
        ecole.reset();
        GlobalParams = saved;
    }

    // A pupil of nothing but his ELEVES row and, with `etude`, a study row of
    // the year.
    int EleveSeul(bool etude)
    {
        // A new number at each call, the first being 950001; it must not meet an id of the demo
        // school.
        const int id = ++dernier;
        // %1 stands twice, so pupil 950001 gets the number S-950001.
        ExecSql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, MATRICULE) VALUES (%1, 'SEUL', 'Un', "
                               "'S-%1')")
                    .arg(id));
        // The study row reuses the pupil's id as its own key. Both rows are written after the two
        // schools were built, and the paths that use such a pupil name him by id, not through a
        // TEleve.
        if (etude)
            ExecSql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE) VALUES (%1, %1, "
                               "%2, '1G')")
                    .arg(id)
                    .arg(school.year));
        return id;
    }

    // The next present pupil of the year's school not yet moved.
    int EleveEnClasse()
    {
        // The position is kept between calls, so a pupil already moved is not handed out again.
        while (rangEnClasse < school.studentIds.size()) {
            const int id = school.studentIds.value(rangEnClasse++);
            TEleve *e = ecole->GetEleveById(id);
            // Left out: pupils the school does not know, those who have left, the one the demo
            // school already moves between classes, and those without a class code.
            if (e && !school.leftIds.contains(id) && id != school.classChangerId &&
                !e->GetEtude().CLASSE_CODE.isEmpty())
                return id;
        }
        // No pupil has the id 0, so the caller's check on the pupil found fails when the list is
        // used up.
        return 0;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TEcole> ecolePassee;
    int dernier = 950000;
    int rangEnClasse = 0;
};

// Read as text whatever the column's type, so that names, codes and row counts are compared in the
// same way.
QString Valeur(const QString &sql)
{
    return FirstValue(sql).toString();
}

// One write path: `ecrit` changes what `lit` reads. The school given is the
// one written through: for the past-year user, the year shown read-only.
struct TChemin
{
    const char *nom;
    // What the write needs besides the change right. RefuseAttendu sets it against what the user
    // lacks to tell whether a refusal is due.
    TBesoinEcriture besoin;
    std::function<QString(DroitsDb &)> prepare; // the row's key, before the session
    std::function<void(DroitsDb &, TEcole &, const QString &, int)> ecrit;
    // Reads the database again from the key, not the object in memory, so a value changed in
    // memory alone would not pass for a write.
    std::function<QString(const QString &)> lit;
};

// The table of writers under test. A path that overwrites a value can keep the same pupil for all
// users; one that deletes or moves needs a new pupil each time, which its prepare supplies.
QList<TChemin> Chemins()
{
    auto eleveFixe = [](int rang) {
        // rang is captured by value because the inner lambda outlives this call.
        return [rang](DroitsDb &db) { return QString::number(db.school.studentIds.value(rang)); };
    };
    auto eleveEtudiant = [](DroitsDb &db) { return QString::number(db.EleveSeul(true)); };
    auto eleveSansEtude = [](DroitsDb &db) { return QString::number(db.EleveSeul(false)); };
    return {
        {"identité",
         {},
         eleveFixe(1),
         [](DroitsDb &db, TEcole &, const QString &id, int n) {
             // n grows with each attempt, giving NOM1, NOM2 and so on, so the new name differs
             // from those written before.
             db.ecole->GetEleveById(id.toInt())->SetIdentite(QStringLiteral("NOM%1").arg(n), QStringLiteral("Prénom"),
                                                     QString(), QString(), QString());
         },
         [](const QString &id) { return Valeur(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = ") + id); }},
        {"responsables",
         {},
         eleveFixe(2),
         [](DroitsDb &db, TEcole &, const QString &id, int n) {
             db.ecole->SaveAdresse(id.toInt(), QStringLiteral("Rue %1").arg(n), QStringLiteral("1"), QStringLiteral("1000"),
                           QStringLiteral("Bruxelles"), QString(), QString(), QStringLiteral("PARENT"),
                           QStringLiteral("Un"), QStringLiteral("B"), QStringLiteral("Mère"), QString(), 1);
         },
         [](const QString &id) {
             return Valeur(QStringLiteral("SELECT ADRESSE FROM ADRESSE WHERE ELEVE_ID = ") + id);
         }},
        {"études",
         {.anneePassee = true},
         eleveEtudiant,
         [](DroitsDb &db, TEcole &e, const QString &id, int n) {
             // Written through the school received, not db.ecole: this path needs the right on
             // past years, so the user without it must meet the past-year school.
             e.SaveEtudeEleve(id.toInt(), QStringLiteral("1G"), QString(), TDateTime::EncodeDate(db.school.year, 9, 1),
                              QString(), QString(), QString(), QString(), QString(), QString(),
                              QStringLiteral("Ecole %1").arg(n), false, 0);
         },
         [](const QString &id) {
             return Valeur(QStringLiteral("SELECT ANCIENNE_ECOLE FROM ETUDES WHERE ELEVE_ID = ") + id);
         }},
        {"changement de classe",
         {.anneePassee = true},
         [](DroitsDb &db) { return QString::number(db.EleveEnClasse()); },
         [](DroitsDb &db, TEcole &ecrite, const QString &id, int) {
             // The pupil of the year's school: the refusal comes before the
             // past year's school looks for him.
             TEleve *eleve = db.ecole->GetEleveById(id.toInt());
             // On failure this leaves the lambda only, which is why it returns nothing; the test
             // then goes on to its own checks.
             ASSERT_NE(eleve, nullptr);
             // A copy, so the arguments below do not depend on the pupil's study while it is being
             // changed.
             const tEtudeEleve etude = eleve->GetEtude();
             // The class stays the same and the date is new: the change shows as a different
             // number of study rows, which lit counts.
             ecrite.ChangeClasseEleve(eleve, etude.CLASSE_CODE, etude.GRILLE_CODE,
                                      TDateTime::EncodeDate(db.school.year, 12, 1), etude.SOUS_CLASSE, QString(),
                                      QString(), etude.CODE_IMPLANTATION, QString(), QString());
         },
         [](const QString &id) {
             return Valeur(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = ") + id);
         }},
        {"inscription supprimée",
         {},
         eleveEtudiant,
         [](DroitsDb &db, TEcole &, const QString &id, int) { SupprimeInscription(id.toInt(), db.school.year); },
         [](const QString &id) {
             // The pupil has a single study row, so deleting it takes his ELEVES row as well and
             // the count goes from 1 to 0.
             return Valeur(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = ") + id);
         }},
        {"fusion (dossier supprimé)",
         {},
         eleveSansEtude,
         [](DroitsDb &db, TEcole &, const QString &id, int) { db.ecole->SupprimeEleve(id.toInt()); },
         [](const QString &id) {
             // This pupil has no study row; the count goes from 1 to 0 when the deletion is
             // permitted.
             return Valeur(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = ") + id);
         }},
        {"photo",
         {},
         eleveFixe(4),
         [](DroitsDb &db, TEcole &, const QString &id, int) {
             // The same pupil serves for all users, so the write alternates: without a photo it
             // saves one (0 to 1), with one it saves a null image, which removes it (1 to 0).
             // Either way a permitted write changes the count.
             const bool existe =
                 FirstValue(QStringLiteral("SELECT COUNT(*) FROM PHOTO_ELEVE WHERE ELEVE_ID = ") + id).toInt() > 0;
             QImage image(12, 16, QImage::Format_RGB32);
             image.fill(Qt::blue);
             db.ecole->GetEleveById(id.toInt())->SavePhoto(existe ? QImage() : image, true);
         },
         [](const QString &id) {
             return Valeur(QStringLiteral("SELECT COUNT(*) FROM PHOTO_ELEVE WHERE ELEVE_ID = ") + id);
         }},
        {"fiche du personnel",
         {.module = true},
         [](DroitsDb &db) { return QString::number(db.school.staffIds.value(0)); },
         [](DroitsDb &db, TEcole &, const QString &id, int n) {
             db.ecole->GetPersonnels()->GetById(id.toInt())->SetCodeCarte(QStringLiteral("C%1").arg(n));
         },
         [](const QString &id) {
             return Valeur(QStringLiteral("SELECT CODE_CARTE FROM PERSONNEL WHERE PERSONNEL_ID = ") + id);
         }},
    };
}

} // namespace

// Runs each writer for each user. A refusal must raise EDroitRefuse and leave the value as it was;
// a permitted write must change it.
TEST(DroitsEcritures, EachWriterRefusesWhatTheUserLacks)
{
    DroitsDb db;
    int n = 0;
    for (const TChemin &c : Chemins())
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            const bool passee = u.manque == TManqueDroit::AnneePassee;
            // The row is prepared and read before the session opens, so the user's rights do not
            // hinder the preparation.
            const QString id = c.prepare(db);
            const QString avant = c.lit(id);
            const bool refuse = RefuseAttendu(u.manque, c.besoin);
            SessionDroits session(u.user);
            // The user who lacks the right on past years writes through the past-year school; the
            // others go through the current one.
            TEcole &ecole = passee ? *db.ecolePassee : *db.ecole;
            if (refuse) {
                try {
                    c.ecrit(db, ecole, id, ++n);
                    // Reached when the writer raises nothing. An exception of another type is not
                    // caught here and fails the test by itself.
                    ADD_FAILURE() << c.nom << " / " << u.nom << ": written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                EXPECT_EQ(c.lit(id), avant) << c.nom << " / " << u.nom;
            } else {
                EXPECT_NO_THROW(c.ecrit(db, ecole, id, ++n)) << c.nom << " / " << u.nom;
                EXPECT_NE(c.lit(id), avant) << c.nom << " / " << u.nom;
            }
        }
}
