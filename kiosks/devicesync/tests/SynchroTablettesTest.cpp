// The tablets' drop box: sends per site and to "0000", the fetch with its
// verified delete, and the recording of what the tablets sent back.

#include "kiosks/devicesync/SynchroTablettes.h"
#include "absences/Class_Absences.h"
#include "absences/Class_AbsencesMidi.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/FichiersAppareils.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// A base of its own so that RegisterKiosksSchema() runs first: C++ constructs bases in the order
// they are declared, and TablettesDb names this one before RepasAnneeDb. Swapping the two would
// start building the database fixture before the kiosk schema is registered.
struct TablettesKiosquesDabord
{
    TablettesKiosquesDabord() { RegisterKiosksSchema(); }
};

// Creates the missing parent folders, then writes the bytes untouched, replacing an existing file.
// The ASSERT inside returns from this helper alone, so after a failed open the calling test is
// marked failed but still runs on.
void TablettesEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << chemin.toStdString();
    f.write(octets);
}

// The marker "<absent>" keeps a file that can't be opened apart from an empty one, and it shows up
// in the message when a comparison fails.
QByteArray TablettesLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// The demo school with its meal catalogue, eight periods a day and both sites
// open to the tablets.
class TablettesDb : private TablettesKiosquesDabord, public RepasAnneeDb
{
protected:
    TablettesDb()
    {
        // The period count goes both into the stored parameters and into the global copy, so code
        // reading either one works with a day of eight periods.
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        GlobalParams.TOTPERIODE = 8;
        // One folder per site is the starting point of each test; those about the single "0000"
        // folder switch REPA_FTP on themselves. gtest builds a new fixture object per test, so the
        // value is put back here each time.
        GlobalParams.REPA_FTP = false;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 1"));
        q.ExecSQL();
        // A staff member the tablets know by his matricule.
        TQueryInternal m;
        m.SQL().Add(
            QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'PERS77', FLG_ARCHIVER = 0 WHERE PERSONNEL_ID = "
                           ":i"));
        m.ParamByName(QStringLiteral("i")).SetAsInteger(school.staffIds.value(0));
        m.ExecSQL();
        // The year is loaded after the SQL above, so the objects already carry the open sites and
        // the new matricule. The two pupils come from different classes, and tests check the
        // pointers before using them.
        ecole = LoadYear();
        a = PupilOfClass(*ecole, '1');
        b = PupilOfClass(*ecole, 'P');
        personnel = ecole->GetPersonnels()->FindByMatricule(QStringLiteral("PERS77"));
    }

    // The year read again after a change behind its back.
    void Recharge()
    {
        // The pupils belong to the year, so their ids are saved before it is destroyed and looked
        // up again in the new one. Pointers copied elsewhere, such as a staff pointer or the pupil
        // held by a row of a TListeTablettes, don't survive this call and must be fetched again.
        const int ia = a ? a->ELEVE_ID : 0, ib = b ? b->ELEVE_ID : 0;
        a = b = nullptr;
        personnel = nullptr;
        ecole.reset();
        ecole = LoadYear();
        a = ecole->GetEleveById(ia);
        b = ecole->GetEleveById(ib);
        personnel = ecole->GetPersonnels()->FindByMatricule(QStringLiteral("PERS77"));
    }

    // Without a name this gives the processing folder itself. Listing a folder that doesn't exist
    // yet also returns an empty list, so the emptiness checks on it hold in both cases.
    QString Traitement(const QString &nom = {}) const
    {
        return QDir(dossier.filePath(kTablettesTraitement)).filePath(nom);
    }

    // What the register holds now, read by a fresh year.
    static int Marque(TEleve *eleve, TDateTime jour, int periode, int *modele = nullptr)
    {
        // A second year is loaded so that the answer comes from the database and not from objects
        // that ValideTablettes may have changed in memory. The pupil passed in serves for its id
        // alone.
        auto frais = LoadYear();
        TAbsences *r = frais->GetEleveById(eleve->ELEVE_ID)->GetAbsences();
        TJourAbsence *j = r->GetDay(jour);
        const THeureAbsence *h = j ? j->GetItem(periode) : nullptr;
        // The model's id is copied out as a number, 0 when there is no mark, no justification or
        // no model, because the objects themselves die with the local year on return.
        if (modele)
            *modele = h && h->Justificatif && h->Justificatif->Modele ? h->Justificatif->Modele->Id : 0;
        // Returns -1 for "no mark": either the day or period has no entry, or the entry exists in
        // memory without being stored. Otherwise the result is the type, such as kPresent, kAbsent
        // or kRetard.
        return !h || !h->IsStored() ? -1 : h->Type;
    }

    // Counts the whole table, staff meals included: the meal test expects three more rows for two
    // pupils and one staff member. Tests compare it with a count taken beforehand, since the demo
    // school may already hold meals.
    static int CompteRepas()
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE"));
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Owns the objects that a, b and personnel point into; Recharge() replaces all four together.
    std::unique_ptr<TEcole> ecole;
    TEleve *a = nullptr;
    TEleve *b = nullptr;
    TPersonnel *personnel = nullptr;
    // Stands for the workstation's working folder: the processing, sending and set-aside folders
    // lie under it. It is deleted with the fixture, so one test's files can't reach the next.
    QTemporaryDir dossier;
    // The Monday written as 20241007 in the files below; the two must be changed together.
    const TDateTime lundi = TDateTime::EncodeDate(2024, 10, 7);
};

// Finds a row by bare file name and by line number in the file, counted from 1. Lines that give no
// row leave gaps in the numbering, so the number is not an index into lignes. The result is null
// for such a line, and the pointer holds good until the list is replaced.
const TLigneTablette *TablettesLigne(const TListeTablettes &l, const QString &fichier, int ligne)
{
    for (const TLigneTablette &r : l.lignes)
        if (QFileInfo(r.fichier).fileName() == fichier && r.ligne == ligne)
            return &r;
    return nullptr;
}

TEST(TexteScanTablette, CodesAndPeriods)
{
    // Code 0 is a presence, 20 a late arrival and 50 an absence; period 0 is midday. The last
    // three cases expect an empty text: an absence has no midday form, 30 is not a known code, and
    // 12 is past the last period.
    const struct
    {
        int code, periode;
        const char *texte;
    } cas[] = {{0, 0, "Présence Midi"},
               {0, 1, "Présence 1re heure"},
               {0, 10, "Présence 10e heure"},
               {20, 0, "Retard Midi"},
               {20, 3, "Retard 3e heure"},
               {50, 1, "Absence 1re heure"},
               {50, 0, ""},
               {30, 3, ""},
               {0, 12, ""}};
    for (const auto &c : cas)
        EXPECT_EQ(TexteScanTablette(c.code, c.periode), QString::fromUtf8(c.texte))
            << c.code << "/" << c.periode;
}

// Each code of a presence file becomes its mark, once: a second validation
// finds everything there and records nothing more.
TEST_F(TablettesDb, PresenceCodesRecordedOnceAndArchived)
{
    ASSERT_TRUE(a && b);
    // b was marked absent at 2 and 3 by the office.
    b->GetAbsences()->AddAbsence(kSelPeriode, 2, lundi, lundi, kAbsent, nullptr, TDateTime(), 0);
    b->GetAbsences()->AddAbsence(kSelPeriode, 3, lundi, lundi, kAbsent, nullptr, TDateTime(), 0);
    const QString ma = a->GetMatricule(), mb = b->GetMatricule();
    const QByteArray contenu = QStringLiteral("0;20241007;%1;2;\r\n"
                                              "50;20241007;%1;3;\r\n"
                                              "20;20241007;%1;4;\r\n"
                                              "0;20241007;%1;0;\r\n"
                                              "30;20241007;%1;5;\r\n"
                                              "50;20241007;%1;0;\r\n"
                                              "-1;20241007;%1;6;\r\n"
                                              "50;20241007;%1;9;\r\n"
                                              "0;20241007;%2;2;\r\n"
                                              "50;20241007;%2;3;\r\n")
                                   .arg(ma, mb)
                                   .toLatin1();
    TablettesEcrit(Traitement(QStringLiteral("Presences_1.txt")), contenu);

    // Listing reads the files and resolves pupils but records nothing; the marks appear when
    // ValideTablettes is given the list. The same list object is then updated with each row's
    // state.
    TListeTablettes liste = ListeFichiersTablettes(ecole.get(), dossier.path());
    ASSERT_TRUE(liste.erreurs.isEmpty()) << liste.erreurs.join('\n').toStdString();
    // The midday absence and the ignored line give no row.
    ASSERT_EQ(liste.lignes.size(), 8u);
    EXPECT_EQ(TablettesLigne(liste, "Presences_1.txt", 1)->scanning, QStringLiteral("Présence 2e heure"));
    EXPECT_EQ(TablettesLigne(liste, "Presences_1.txt", 4)->scanning, QStringLiteral("Présence Midi"));
    // The unknown code 30 still gives a row, with an empty text, so it takes part in the
    // validation without leading to a mark.
    EXPECT_EQ(TablettesLigne(liste, "Presences_1.txt", 5)->scanning, QString());
    EXPECT_EQ(TablettesLigne(liste, "Presences_1.txt", 1)->implantation, a->GetEtude().CODE_IMPLANTATION);

    // A fixed moment passed in by the caller, so the archive name can be checked to the second:
    // 9:07:03 on 5 March 2025 becomes "05-03-2025 09.07.03" between the file's base name and its
    // extension.
    const TDateTime quand = TDateTime::EncodeDateTime(2025, 3, 5, 9, 7, 3);
    TBilanValidationTablettes bilan =
        ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), quand);
    const struct
    {
        int ligne, etat;
    } etats[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}, {10, 2}};
    for (const auto &e : etats)
        EXPECT_EQ(TablettesLigne(liste, "Presences_1.txt", e.ligne)->etat, e.etat) << "line " << e.ligne;
    int modele = 0;
    EXPECT_EQ(Marque(a, lundi, 2, &modele), kPresent);
    // A presence is stored with a justification model, not just a type, which is why the model's
    // id is read back as well.
    EXPECT_EQ(modele, kModelePresent);
    EXPECT_EQ(Marque(a, lundi, 3), kAbsent);
    EXPECT_EQ(Marque(a, lundi, 4), kRetard);
    EXPECT_EQ(Marque(a, lundi, 5), -1);
    EXPECT_EQ(Marque(a, lundi, 9), -1) << "beyond the day's eight periods";
    EXPECT_EQ(Marque(b, lundi, 2), kPresent) << "the tablet's presence replaces the office's absence";
    EXPECT_EQ(Marque(b, lundi, 3), kAbsent);
    EXPECT_TRUE(TAbsencesMidi().ExisteAbsence(a->ELEVE_ID, lundi));
    EXPECT_EQ(bilan.archives, QStringList{QStringLiteral("Presences_1 05-03-2025 09.07.03.txt")});
    EXPECT_TRUE(QDir(Traitement()).entryList(QDir::Files).isEmpty());

    // Again: everything is there already, no file is left.
    bilan = ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), quand);
    // The same list is validated a second time although its file has already been archived, so
    // this also covers a list whose files have gone.
    EXPECT_FALSE(bilan.fichiersPresents);
    EXPECT_EQ(bilan.enregistrees + bilan.deja, 8);
    for (int l : {1, 2, 3, 4, 10})
        EXPECT_EQ(TablettesLigne(liste, "Presences_1.txt", l)->etat, kEtatTabletteDeja) << "line " << l;
    EXPECT_TRUE(bilan.archives.isEmpty());
}

// The no-school test is asked for the scan's own day, not for the day the
// validation runs (a Wednesday afternoon here).
TEST_F(TablettesDb, NoSchoolTestUsesTheScansDate)
{
    // Wednesday afternoons are made free of school and the morning ends with period 5, so period 7
    // falls in the afternoon and period 2 in the morning.
    GlobalParams.MERCRED_PM = true;
    GlobalParams.ABS_AM_FIN = 5;
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 14, 0, 0));
    // The year was loaded in the constructor, before these settings and the fixed clock, so it is
    // read again under them.
    Recharge();
    ASSERT_TRUE(a);
    const QString m = a->GetMatricule();
    // Three scans: Monday 7 October at period 7, Wednesday 9 October at period 7, and the same
    // Wednesday at period 2. The clock stands on a Wednesday afternoon, so a test made on today's
    // date would wrongly drop the Monday scan.
    TablettesEcrit(
        Traitement(QStringLiteral("Presences_1.txt")),
        ("50;20241007;" + m + ";7;\r\n50;20241009;" + m + ";7;\r\n20;20241009;" + m + ";2;\r\n").toLatin1());
    TListeTablettes liste = ListeFichiersTablettes(ecole.get(), dossier.path());
    ASSERT_EQ(liste.lignes.size(), 3u);
    ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), Clock::Now());
    EXPECT_EQ(Marque(a, lundi, 7), kAbsent) << "a Monday afternoon";
    EXPECT_EQ(Marque(a, TDateTime::EncodeDate(2024, 10, 9), 7), -1) << "a Wednesday afternoon";
    EXPECT_EQ(Marque(a, TDateTime::EncodeDate(2024, 10, 9), 2), kRetard) << "a Wednesday morning";
    // The scan that falls outside school hours also counts as dealt with, although it leaves no
    // mark. Otherwise it would hold its file back, and the folder checked next would not be empty.
    for (const TLigneTablette &r : liste.lignes)
        EXPECT_EQ(r.etat, kEtatTabletteEnregistre) << r.ligne;
    EXPECT_TRUE(QDir(Traitement()).entryList(QDir::Files).isEmpty());
}

// Meals of pupils (by matricule or badge) and staff with all ten
// supplements; a meal brings its midday presence; the same file fetched a
// second time records nothing twice.
TEST_F(TablettesDb, MealsWithTenSupplementsAndStaffRecordedOnce)
{
    ASSERT_TRUE(a && b && personnel);
    QStringList supplements;
    QList<int> ids;
    // Ten separate meal types, one for each supplement a stored meal can hold. Their ids are kept
    // as numbers to compare with the database and as text to build the line of the file.
    for (int n = 0; n < 10; ++n) {
        const QByteArray nom = "Supplément " + QByteArray::number(n);
        ids << AddType(nom.constData(), kTypeRepasSandwich, 3, 10 + n).id;
        supplements << QString::number(ids.last());
    }
    // The badge is written behind the loaded year's back, so the year is read again before the
    // list has to recognise BADGE77. The staff pointer is taken after that reload, since the old
    // one is no longer valid.
    TQueryInternal carte;
    carte.SQL().Add(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'BADGE77' WHERE ELEVE_ID = :i"));
    carte.ParamByName(QStringLiteral("i")).SetAsInteger(b->ELEVE_ID);
    carte.ExecSQL();
    Recharge();
    TPersonnel *staff = personnel;
    ASSERT_NE(staff, nullptr);

    const QByteArray contenu = (QStringLiteral("%1;20241007;%2;x;%3;\r\n")
                                    .arg(repas.id)
                                    .arg(a->GetMatricule(), supplements.join(';')) +
                                QStringLiteral("%1;20241007;BADGE77;x;\r\n").arg(sandwich.id) +
                                QStringLiteral("%1;20241007;%2\r\n").arg(repas.id).arg(staff->Matricule) +
                                QStringLiteral("-1;20241007;%1;x;\r\n").arg(a->GetMatricule()))
                                   .toLatin1();
    TablettesEcrit(Traitement(QStringLiteral("Repas_1.txt")), contenu);
    // Counted after all the preparation, so the later differences come from the validation alone.
    const int avant = CompteRepas();
    TListeTablettes liste = ListeFichiersTablettes(ecole.get(), dossier.path());
    ASSERT_TRUE(liste.erreurs.isEmpty()) << liste.erreurs.join('\n').toStdString();
    ASSERT_EQ(liste.lignes.size(), 3u);
    EXPECT_EQ(TablettesLigne(liste, "Repas_1.txt", 1)->supplementsTexte, supplements);
    EXPECT_EQ(TablettesLigne(liste, "Repas_1.txt", 2)->eleve->ELEVE_ID, b->ELEVE_ID);
    EXPECT_EQ(TablettesLigne(liste, "Repas_1.txt", 3)->implantation, QStringLiteral("Personnel"));
    EXPECT_EQ(TablettesLigne(liste, "Repas_1.txt", 1)->scanning, QStringLiteral("Repas chaud"));

    ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), Clock::Now());
    for (int l : {1, 2, 3})
        EXPECT_EQ(TablettesLigne(liste, "Repas_1.txt", l)->etat, kEtatTabletteEnregistre) << "line " << l;
    EXPECT_EQ(CompteRepas(), avant + 3);
    // The first argument of Stored chooses between a pupil (false) and a staff member (true), and
    // the id that follows is read accordingly.
    const QList<StoredMeal> stockes = Stored(false, a->ELEVE_ID, lundi);
    ASSERT_EQ(stockes.size(), 1);
    // Compared as a whole array, so the supplements must also be stored in the order they have in
    // the file.
    std::array<int, 10> attendus{};
    for (int n = 0; n < 10; ++n)
        attendus[n] = ids[n];
    EXPECT_EQ(stockes[0].supplements, attendus);
    EXPECT_EQ(Stored(true, staff->Id, lundi).size(), 1);
    // No presence file was written in this test, so the midday entries of both pupils can only
    // come from their meals.
    EXPECT_TRUE(TAbsencesMidi().ExisteAbsence(a->ELEVE_ID, lundi));
    EXPECT_TRUE(TAbsencesMidi().ExisteAbsence(b->ELEVE_ID, lundi));

    // The tablet sends the same file again.
    TablettesEcrit(Traitement(QStringLiteral("Repas_2.txt")), contenu);
    // The first file has been archived, so the new list holds just the rows of the copy. They are
    // recognised by what the database already contains and not by the file's name.
    liste = ListeFichiersTablettes(ecole.get(), dossier.path());
    ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), Clock::Now());
    EXPECT_EQ(CompteRepas(), avant + 3);
    for (const TLigneTablette &r : liste.lignes)
        EXPECT_EQ(r.etat, kEtatTabletteDeja) << r.ligne;
}

// A torn, short or undecodable line, or an unknown pupil, person or meal
// type: the file set aside whole, the file and line named, the others done.
TEST_F(TablettesDb, BadFilesSetAsideWholeAndTheOthersDone)
{
    ASSERT_TRUE(a);
    const QString m = a->GetMatricule();
    // Each presence file starts with a good line at a period of its own, from 2 for the torn file
    // to 6 for the unknown pupil. A mark found later at one of these periods would tell which file
    // had been partly recorded. The date case has month 13 and day 32, and the bytes case uses two
    // values that have no character in Windows-1252.
    const struct
    {
        const char *nom;
        QByteArray contenu;
        const char *erreur; // found in the message
    } cas[] = {
        {"Presences_torn.txt", ("0;20241007;" + m + ";2;\r\n0;2024").toLatin1(), "ligne 2"},
        {"Presences_short.txt", ("0;20241007;" + m + ";3;\r\n0;20241007\r\n").toLatin1(), "ligne 2"},
        {"Presences_date.txt", ("0;20241007;" + m + ";4;\r\n0;20241332;" + m + ";4;\r\n").toLatin1(),
         "ligne 2"},
        {"Presences_bytes.txt", "0;20241007;" + m.toLatin1() + ";5;\r\n0;20241007;\x81\x8D;5;\r\n",
         "ligne 2"},
        {"Presences_inconnu.txt", ("0;20241007;" + m + ";6;\r\n0;20241007;ZZ999;6;\r\n").toLatin1(),
         "identifiant inconnu : ZZ999"},
        {"Repas_inconnu.txt", (QString::number(repas.id) + ";20241007;PERSONNE;x;\r\n").toLatin1(),
         "personne inconnue : PERSONNE"},
        {"Repas_type.txt", ("987654;20241007;" + m + ";x;\r\n").toLatin1(), "type de repas inconnu : 987654"},
    };
    for (const auto &c : cas)
        TablettesEcrit(Traitement(QLatin1String(c.nom)), c.contenu);
    TablettesEcrit(Traitement(QStringLiteral("Presences_bon.txt")),
                   ("0;20241007;" + m + ";7;\r\n").toLatin1());

    TListeTablettes liste = ListeFichiersTablettes(ecole.get(), dossier.path());
    // The files kept for validation are given with their full path, whereas the names set aside
    // are bare file names.
    EXPECT_EQ(liste.fichiers, QStringList{Traitement(QStringLiteral("Presences_bon.txt"))});
    ASSERT_EQ(liste.lignes.size(), 1u);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_TRUE(liste.quarantaine.contains(QLatin1String(c.nom)));
        EXPECT_TRUE(
            QFile::exists(QDir(dossier.filePath(kTablettesQuarantaine)).filePath(QLatin1String(c.nom))));
        // Keeps the messages that name this file before looking for the cause, so "ligne 2" from
        // another file can't satisfy the check.
        const QString ligne = liste.erreurs.filter(QLatin1String(c.nom)).join(QLatin1Char('\n'));
        EXPECT_TRUE(ligne.contains(QString::fromUtf8(c.erreur))) << ligne.toStdString();
    }
    ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), Clock::Now());
    EXPECT_EQ(Marque(a, lundi, 7), kPresent);
    // These are the periods of the good first lines in the five presence files, so the loop proves
    // that a readable line is not recorded when its neighbour is bad.
    for (int p : {2, 3, 4, 5, 6})
        EXPECT_EQ(Marque(a, lundi, p), -1) << "nothing of a set-aside file, period " << p;
    EXPECT_TRUE(QDir(Traitement()).entryList(QDir::Files).isEmpty());
}

// A period out of range refuses its own line at validation, with its reason;
// the file's other lines are recorded and the file archived. A period that is
// not a number still sets the file aside whole.
TEST_F(TablettesDb, PeriodOutOfRangeRefusesItsLineOnly)
{
    ASSERT_TRUE(a);
    const QString m = a->GetMatricule();
    // The days are school days, with Wednesday the 9th and the weekend left out. As each case has
    // its own day, the marks of an earlier one can't make a later one pass. The flag listee tells
    // whether the file is listed or set aside whole.
    const struct
    {
        const char *periode;
        int jour; // of October 2024, one per case
        bool listee;
    } cas[] = {{"12", 7, true}, {"11", 8, true}, {"-2", 10, true}, {"x", 11, false}, {"1.5", 14, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.periode);
        const QString nom = QStringLiteral("Presences_%1.txt").arg(c.jour);
        // Pads the day to two digits: 8 gives "08" and so 20241008.
        const QString date = QStringLiteral("202410%1").arg(c.jour, 2, 10, QLatin1Char('0'));
        // The period under test sits in the middle line, between a presence at 2 and an absence at
        // 3, so the checks also cover the line that follows the refused one.
        TablettesEcrit(Traitement(nom), ("0;" + date + ";" + m + ";2;\r\n0;" + date + ";" + m + ";" +
                                         QLatin1String(c.periode) + ";\r\n50;" + date + ";" + m + ";3;\r\n")
                                            .toLatin1());
        TListeTablettes liste = ListeFichiersTablettes(ecole.get(), dossier.path());
        // A period that can't be read as a whole number is caught while listing, so there is
        // nothing to validate. The file has left the processing folder by then, and the next case
        // starts with an empty one.
        if (!c.listee) {
            EXPECT_TRUE(liste.lignes.empty());
            EXPECT_EQ(liste.quarantaine, QStringList{nom});
            EXPECT_TRUE(liste.erreurs.join('\n').contains(QStringLiteral("ligne 2 : période illisible")))
                << liste.erreurs.join('\n').toStdString();
            continue;
        }
        ASSERT_TRUE(liste.erreurs.isEmpty()) << liste.erreurs.join('\n').toStdString();
        ASSERT_EQ(liste.lignes.size(), 3u);
        EXPECT_EQ(liste.lignes[1].ligne, 2) << "rows keep the file's order";
        EXPECT_EQ(liste.lignes[1].scanning, QString());

        const TBilanValidationTablettes bilan =
            ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), Clock::Now());
        const int etats[] = {kEtatTabletteEnregistre, kEtatTabletteRejete, kEtatTabletteEnregistre};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(liste.lignes[i].etat, etats[i]) << "row " << i;
        // The limit here is the fixed range of 1 to 10 and not the eight periods of the day.
        // Period 9 in the first presence test is within the range and leaves no mark, whereas 11
        // is refused with this message.
        EXPECT_EQ(liste.lignes[1].erreur,
                  QStringLiteral("Période %1 en dehors des périodes de cours (1 à 10)").arg(c.periode));
        // A period out of range has a counter of its own because it does not hold the file back;
        // the rejected counter stays at 0 and the file is archived as usual.
        EXPECT_EQ(bilan.horsPeriodes, 1);
        EXPECT_EQ(bilan.rejetees, 0) << "no file waits";
        const TDateTime jour = TDateTime::EncodeDate(2024, 10, c.jour);
        EXPECT_EQ(Marque(a, jour, 2), kPresent);
        EXPECT_EQ(Marque(a, jour, 3), kAbsent);
        EXPECT_EQ(bilan.archives.size(), 1);
        EXPECT_TRUE(QDir(Traitement()).entryList(QDir::Files).isEmpty());
    }
}

// Without the default presence model the presence row is refused with its
// reason and its file waits; the other rows of the file are kept back too.
TEST_F(TablettesDb, MissingPresenceModelKeepsTheFileWaiting)
{
    ASSERT_TRUE(a);
    TQueryInternal q;
    // Removes the default presence model from the database; the reload that follows is needed
    // because the loaded year may still hold it.
    q.SQL().Add(QStringLiteral("DELETE FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = 19"));
    q.ExecSQL();
    Recharge();
    // The absence comes first and the presence second, so lignes[1] is the row that needs the
    // missing model.
    TablettesEcrit(Traitement(QStringLiteral("Presences_1.txt")),
                   ("50;20241007;" + a->GetMatricule() + ";3;\r\n0;20241007;" + a->GetMatricule() + ";2;\r\n")
                       .toLatin1());
    TListeTablettes liste = ListeFichiersTablettes(ecole.get(), dossier.path());
    ASSERT_EQ(liste.lignes.size(), 2u);
    ValideTablettes(ecole.get(), liste, dossier.path(), QStringLiteral("SECR"), Clock::Now());
    EXPECT_EQ(liste.lignes[1].etat, kEtatTabletteRejete);
    EXPECT_EQ(liste.lignes[1].erreur, kTablettesSansJustificatif);
    // The file stays in the processing folder, neither archived nor set aside, so it can be listed
    // again once the model exists.
    EXPECT_TRUE(QFile::exists(Traitement(QStringLiteral("Presences_1.txt"))));
}

// ---- over vsftpd

QString TablettesCompte()
{
    // The process id in the account name keeps two test processes running at the same time from
    // sharing one server account.
    return QStringLiteral("quiotab") + QString::number(::getpid());
}

// Runs the exchanges against a real FTPS server on the local machine. Server and certificates are
// started once for the suite because they are static; the settings and the content of the server's
// folder are prepared again for each test.
class FtpTablettes : public TablettesDb
{
protected:
    static void SetUpTestSuite()
    {
        // The certificates come first because the server is started with a certificate and key
        // taken from them; TearDownTestSuite releases the two in the reverse order.
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"), TablettesCompte());
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }
    void SetUp() override
    {
        // When the server could not be started, the reason it gives becomes the skip message. A
        // skip in SetUp keeps the test body from running, while TearDown is still called.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // Names the authority that signed the server's certificate, so the client accepts the
        // connection. TearDown removes the whole settings group again.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The server outlives the single test, so what an earlier one sent or dropped is cleared
        // before the next begins.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
        const QString hote = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        // The meal run reads the SCAN_FTP settings and the presence run the TABL_FTP ones. Both
        // point at the same server, so either run can be tested here.
        GlobalParams.SCAN_FTP_A = GlobalParams.TABL_FTP_A = hote;
        GlobalParams.SCAN_FTP_U = GlobalParams.TABL_FTP_U = peer->Account();
        GlobalParams.SCAN_FTP_P = GlobalParams.TABL_FTP_P = QLatin1String(mailpeers::FtpsPeer::kPassword);
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    // Looks at the server's files directly on disk, so the checks don't depend on the FTP client
    // they are meant to verify.
    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }
    // Plays the tablet's part by dropping a file, then hands the whole home folder to the server's
    // account so that it may delete what it serves. The change of owner covers everything under
    // the home, so a folder meant to stay closed must be closed after the last call; changing the
    // owner needs root rights.
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        TablettesEcrit(Serveur(relatif), octets);
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }

    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
};
mailpeers::MailPki *FtpTablettes::pki = nullptr;
mailpeers::FtpsPeer *FtpTablettes::peer = nullptr;

// Each site's folder gets its pupils (staff lines in the meal run only),
// meal types and balance settings; with REPA_FTP one "0000" file holds
// every site's pupils.
TEST_F(FtpTablettes, SendsPerSiteAndToTheSingleFolder)
{
    const QString centre = QStringLiteral("CENTRE"), tilleuls = QStringLiteral("TILLEULS");
    // The meal run goes first, so the presence run has to replace an Eleves.txt that contains
    // staff lines; leftovers would show in the comparison.
    for (const TRunTablettes run : {TRunTablettes::Repas, TRunTablettes::Presences}) {
        SCOPED_TRACE(run == TRunTablettes::Repas ? "meal run" : "presence run");
        const TBilanEnvoiTablettes bilan = EnvoieTablettes(ecole.get(), run, dossier.path());
        EXPECT_TRUE(bilan.message.isEmpty()) << bilan.message.toStdString();
        EXPECT_EQ(bilan.sites, 2);
        for (const QString &site : {centre, tilleuls}) {
            const QByteArray eleves = TablettesLit(Serveur(site + QStringLiteral("/Eleves.txt")));
            // The expected content is made with the same line builders as the program, so this
            // checks which lines go to which site and in what order, not the format of a line.
            EXPECT_EQ(eleves,
                      OctetsAppareil(LignesElevesTablette(ecole.get(), site) +
                                     (run == TRunTablettes::Repas ? LignesPersonnelAppareils(ecole.get())
                                                                  : QStringList())));
            EXPECT_EQ(eleves.contains(";Personnel;"), run == TRunTablettes::Repas);
            EXPECT_TRUE(
                TablettesLit(Serveur(site + QStringLiteral("/TypeRepas.txt"))).contains("Repas chaud"));
            EXPECT_TRUE(
                TablettesLit(Serveur(site + QStringLiteral("/ParamsRepas.txt"))).startsWith("GestionSolde="));
        }
        // Nothing prepared stays behind.
        EXPECT_TRUE(QDir(dossier.filePath(kTablettesEnvoi)).entryList(QDir::Files).isEmpty());
    }

    GlobalParams.REPA_FTP = true;
    // A presence run, so the single file holds the pupils of CENTRE followed by those of TILLEULS,
    // without staff lines.
    ASSERT_TRUE(EnvoieTablettes(ecole.get(), TRunTablettes::Presences, dossier.path()).message.isEmpty());
    EXPECT_EQ(TablettesLit(Serveur(QStringLiteral("0000/Eleves.txt"))),
              OctetsAppareil(LignesElevesTablette(ecole.get(), centre) +
                             LignesElevesTablette(ecole.get(), tilleuls)));

    // A site closed to the tablets is skipped; none open says so.
    TQueryInternal q;
    // Closes both sites in the database; the year is read again afterwards so that the sender sees
    // them closed.
    q.SQL().Add(QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 0"));
    q.ExecSQL();
    Recharge();
    EXPECT_EQ(EnvoieTablettes(ecole.get(), TRunTablettes::Repas, dossier.path()).message,
              kTablettesAucuneImplantation);
}

// A changed photo goes once; the site's date moves only after the upload.
TEST_F(FtpTablettes, ChangedPhotosAndTheSitesPhotoDate)
{
    ASSERT_TRUE(a);
    const QString site = a->GetEtude().CODE_IMPLANTATION;
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(a->SavePhoto(photo, true));
    const QString image =
        Serveur(site + QStringLiteral("/Images/") + a->GetMatricule() + QStringLiteral(".jpg"));
    // "Images" blocked by a file: the photo is not sent and the date stays.
    Depose(site + QStringLiteral("/Images"), "pas un dossier");
    // The date is noted before the blocked attempt. It must not move on a failure, or the photo
    // would count as sent and be left out of the next run.
    const TDateTime avant = DatePhotosAppareils(TFamilleAppareil::Tablettes, site);
    const TBilanEnvoiTablettes refuse =
        EnvoieTablettes(ecole.get(), TRunTablettes::Presences, dossier.path());
    EXPECT_TRUE(refuse.message.contains(QStringLiteral("Photos de ") + site)) << refuse.message.toStdString();
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Tablettes, site), avant);
    // Clears the way so that the folder can be created, and the next send must then carry the same
    // photo.
    QFile::remove(Serveur(site + QStringLiteral("/Images")));

    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
    ASSERT_TRUE(EnvoieTablettes(ecole.get(), TRunTablettes::Presences, dossier.path()).message.isEmpty());
    EXPECT_TRUE(QFile::exists(image));
    // The server's time of the send's start (the workstation's clock is not asked).
    EXPECT_GT(DatePhotosAppareils(TFamilleAppareil::Tablettes, site), avant);
    // Deleting the uploaded photo on the server turns its absence into the proof: if the next run
    // sent it again, the file would be back.
    QFile::remove(image);
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 10, 0));
    ASSERT_TRUE(EnvoieTablettes(ecole.get(), TRunTablettes::Presences, dossier.path()).message.isEmpty());
    EXPECT_FALSE(QFile::exists(image)) << "sent once";
}

// Files fetched from both upload folders, deleted on the server once here;
// a name starting with a digit left; the listings written; a file the
// server will not delete stays there and is not kept here.
TEST_F(FtpTablettes, FetchDeletesOnlyWhatArrivedAndWritesTheListings)
{
    const QString centre = QStringLiteral("CENTRE");
    // The colons in this name are dropped on arrival, as they can't stand in a Windows file name:
    // "Presences 10:22:05.txt" is kept here as "Presences 102205.txt".
    Depose(centre + QStringLiteral("/UploadPresences/Presences 10:22:05.txt"), "0;20241007;X;1;\r\n");
    Depose(centre + QStringLiteral("/UploadPresences/2024 brouillon.txt"), "x");
    Depose(centre + QStringLiteral("/UploadRepas/Repas_1.txt"), "1;20241007;X;x;\r\n");
    // A folder the account cannot write: its file cannot be deleted.
    Depose(QStringLiteral("TILLEULS/UploadPresences/Presences_bloque.txt"), "0;20241007;Y;1;\r\n");
    // Deleting a file needs write access to its folder, not to the file. With root as owner and no
    // write right for others, the account can still list and download the file but not remove it.
    // This comes after the deposits because Depose would give the folder back to the account.
    QProcess::execute(QStringLiteral("chown"),
                      {QStringLiteral("root"), Serveur(QStringLiteral("TILLEULS/UploadPresences"))});
    QFile::setPermissions(Serveur(QStringLiteral("TILLEULS/UploadPresences")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                              QFile::ExeOther);

    // A meal run, and yet the presence folders are emptied too. Two files count as received: the
    // draft whose name starts with a digit and the file that could not be deleted are left out.
    const TBilanReceptionTablettes bilan =
        RecupereTablettes(ecole.get(), TRunTablettes::Repas, dossier.path());
    EXPECT_EQ(bilan.recus, 2);
    EXPECT_EQ(QDir(Traitement()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Presences 102205.txt"), QStringLiteral("Repas_1.txt")}));
    EXPECT_EQ(QDir(Serveur(centre + QStringLiteral("/UploadPresences"))).entryList(QDir::Files),
              QStringList{QStringLiteral("2024 brouillon.txt")});
    EXPECT_FALSE(QFile::exists(Serveur(centre + QStringLiteral("/UploadRepas/Repas_1.txt"))));
    ASSERT_EQ(bilan.erreurs.size(), 1) << bilan.erreurs.join('\n').toStdString();
    EXPECT_TRUE(bilan.erreurs[0].startsWith(
        QStringLiteral("Le fichier « Presences_bloque.txt » n'a pas pu être supprimé")));
    // A file kept on both sides would be fetched and handled again at the next run, so the copy
    // here is dropped and the server's remains.
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("TILLEULS/UploadPresences/Presences_bloque.txt"))));
    // The last site's listing is the one kept.
    EXPECT_EQ(LitListeNoms(TablettesLit(dossier.filePath(kAppareilsListeFichiersPresences))),
              QStringList{QStringLiteral("Presences_bloque.txt")});

    // With REPA_FTP the single folder and its scanner meal folder.
    GlobalParams.REPA_FTP = true;
    // Two files wait under "0000", but the meal run with REPA_FTP reads the scanner folder and
    // leaves UploadRepas alone, hence one file received and one name in the listing.
    Depose(QStringLiteral("0000/UploadListRepasScanner/Repas_2.txt"), "1;20241007;X;x;\r\n");
    Depose(QStringLiteral("0000/UploadRepas/Repas_3.txt"), "1;20241007;X;x;\r\n");
    EXPECT_EQ(RecupereTablettes(ecole.get(), TRunTablettes::Repas, dossier.path()).recus, 1);
    EXPECT_TRUE(QFile::exists(Traitement(QStringLiteral("Repas_2.txt"))));
    EXPECT_EQ(LitListeNoms(TablettesLit(dossier.filePath(kAppareilsListeFichiersRepas))),
              QStringList{QStringLiteral("Repas_2.txt")});
}

// A missing setting, a wrong password, an unknown authority: nothing moves.
TEST_F(FtpTablettes, MissingSettingsAndRefusedConnections)
{
    // Each case holds a pointer to the setting it empties, so one loop covers the three of them.
    // The old value is kept and put back at the end of the pass, so a single setting is missing at
    // a time.
    const struct
    {
        const char *nom;
        QString TQuioGlobalParams::*champ;
        const char *message;
    } manques[] = {{"server", &TQuioGlobalParams::TABL_FTP_A, "Aucun serveur FTP n'est défini"},
                   {"user", &TQuioGlobalParams::TABL_FTP_U, "Aucun utilisateur FTP n'est défini"},
                   {"password", &TQuioGlobalParams::TABL_FTP_P, "Aucun mot de passe FTP n'est défini"}};
    for (const auto &m : manques) {
        SCOPED_TRACE(m.nom);
        const QString garde = GlobalParams.*(m.champ);
        GlobalParams.*(m.champ) = QString();
        EXPECT_EQ(EnvoieTablettes(ecole.get(), TRunTablettes::Presences, dossier.path()).message,
                  QString::fromUtf8(m.message));
        EXPECT_EQ(RecupereTablettes(ecole.get(), TRunTablettes::Presences, dossier.path()).erreurs,
                  QStringList{QString::fromUtf8(m.message)});
        GlobalParams.*(m.champ) = garde;
    }
    // The server's home was emptied in SetUp, so a folder found here would mean that a send had
    // begun in spite of the missing setting.
    EXPECT_TRUE(QDir(peer->Home()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // The meal run reads the other account.
    GlobalParams.SCAN_FTP_A.clear();
    EXPECT_EQ(EnvoieTablettes(ecole.get(), TRunTablettes::Repas, dossier.path()).message,
              QStringLiteral("Aucun serveur FTP n'est défini"));

    Depose(QStringLiteral("CENTRE/UploadPresences/Presences_1.txt"), "0;20241007;X;1;\r\n");
    // Changed on the client's side alone, so the server refuses the login.
    GlobalParams.TABL_FTP_P = QStringLiteral("faux");
    TBilanReceptionTablettes refuse =
        RecupereTablettes(ecole.get(), TRunTablettes::Presences, dossier.path());
    ASSERT_FALSE(refuse.erreurs.isEmpty());
    EXPECT_TRUE(refuse.erreurs[0].startsWith(QStringLiteral("Connexion au serveur FTP impossible")));
    // The right password is restored first, so the next refusal can come from nothing but the
    // authority: the settings now name one that did not sign the server's certificate.
    GlobalParams.TABL_FTP_P = QLatin1String(mailpeers::FtpsPeer::kPassword);
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->Path(QStringLiteral("unknownca.pem")));
    refuse = RecupereTablettes(ecole.get(), TRunTablettes::Presences, dossier.path());
    ASSERT_FALSE(refuse.erreurs.isEmpty());
    EXPECT_TRUE(refuse.erreurs[0].startsWith(QStringLiteral("Connexion au serveur FTP impossible")));
    // After both refusals the file is still on the server and nothing has reached the processing
    // folder, so a failed connection loses no scan.
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("CENTRE/UploadPresences/Presences_1.txt"))));
    EXPECT_TRUE(QDir(Traitement()).entryList(QDir::Files).isEmpty());
}

} // namespace
