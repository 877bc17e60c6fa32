// The internships recap's lines, views, planning list, class sections and
// workbook over a few internships of the fixture school.

#include "internships/RecapitulatifStages.h"
#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/DonneesRapport.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>
#include <zip.h>

namespace {

constexpr int kRsAnnee = 2025;
// The day that counts as today, 15 January 2026, well inside the school year. It is passed to the
// functions explicitly, so the results do not depend on the clock.
const TDateTime kRsJour = TDateTime::EncodeDate(kRsAnnee + 1, 1, 15);

TDateTime Jour(int an, int mois, int jour)
{
    return TDateTime::EncodeDate(an, mois, jour);
}

// Each test gets a new school with two employers and no internship of its own making. Tests write
// internships with Stage(), collect source lines for the running or the yearly list, turn them
// into a view with ConstruitVueStages() and then into planning lines with ConstruitPlanning();
// sections and the workbook are made from those planning lines.
class RecapStages : public ::testing::Test
{
protected:
    RecapStages()
    {
        // Both schemas are registered before the data module is built; the fixture school and the
        // SQL below need the module.
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.year = kRsAnnee});
        // Employer 1 has every contact and administrative column filled except PARENT_ID and
        // FLG_TEMPORAIRE, while employer 2 leaves most of them empty.
        ExecSql(QStringLiteral(
            "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, RUE, NUMERO, CODE_POSTAL, LOCALITE, TELEPHONE, GSM, "
            "FAX, "
            "MAIL, TVA, ONSS, COMMISION_PARIT, CODE_NACE, COMPTE_BANCAIRE, NOM_ASSURANCE, NUM_POLICE, "
            "PARENT_ID, FLG_TEMPORAIRE) VALUES "
            "(1, 'Garage Dupont', 'Chaussée de Louvain', '212', '5000', 'Namur', '081 22 33 44', '0475 00 00 "
            "01', "
            "'081 22 33 40', 'info@dupont.be', 'BE0123.456.789', '123-45', '112', '45.200', "
            "'BE68 5390 0754 7034', 'Ethias', 'P-77', 0, 0), "
            "(2, 'Boulangerie Henrard', 'Rue Neuve', '4', '4000', 'Liège', '04 222 11 00', '', '', '', '', "
            "'', "
            "'', '', '', '', '', 0, 0)"));
        // Neither contact has a telephone, and only 12 has a GSM: the planning and the workbook
        // must fall back to it for the tutor.
        ExecSql(QStringLiteral(
            "INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, FONCTION, TELEPHONE, "
            "GSM, "
            "MAIL) VALUES (11, 1, 'Dupont', 'Marc', 'Gérant', '', '', ''), "
            "(12, 1, 'Lambert', 'Anne', 'Cheffe d''atelier', '', '0476 44 55 66', 'anne@dupont.be')"));
        ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE) VALUES (5, 'Garage')"));
        ExecSql(QStringLiteral(
            "INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES (5, 1)"));
        // Built once the school and the employers are in the database, for the same year as the
        // internships.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kRsAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // Minors of two different secondary classes, and the adult.
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            // Age is judged on kRsJour, like the lists themselves. The class must also have a G in
            // its label.
            if (!e || !e->Classe || e->ELEVE_ID == school.adultId || IsAdult(e->NAISSANCE_DATE, kRsJour) ||
                !e->Classe->GetLibelle().contains(QLatin1Char('G')))
                continue;
            // a is the first match and b the first one in another class. Either stays null if the
            // fixture school has no such pupil, which is why the tests assert them before use.
            if (!a)
                a = e;
            else if (!b && e->Classe != a->Classe)
                b = e;
        }
        adulte = ecole->GetEleveById(school.adultId);
    }

    // An internship written through the pupil's list; its identifier.
    int Stage(TEleve &eleve, int employeurId, TDateTime debut, TDateTime fin, bool tuteur = true,
              int annee = kRsAnnee)
    {
        // The employer is looked up in the list's own employers and is dereferenced below for
        // employer 1, so the identifier must exist.
        TStages *stages = eleve.GetStages();
        TEmployeur *employeur = stages->Employeurs()->FindById(employeurId);
        auto *s = new TStage;
        s->Employeur = employeur;
        s->DATE_DEBUT = debut;
        s->DATE_FIN = fin;
        s->DUREE = 9;
        s->PERIODE_ESSAI_M = 1;
        s->NB_HEURE_FORMATION = 13;
        s->NB_HEURE_ENTREPRISE = 24;
        s->SALAIRE_MENSUEL = 250.5;
        s->PREMIER_PAIEMENT = debut;
        s->PROF_ID = school.teacherIds.at(0);
        // Only employer 1 has contacts and a sector. An internship at employer 2 has no
        // representative, tutor or sector, whatever the tuteur argument says.
        if (employeurId == 1) {
            s->Representant = employeur->GetResponsables()->FindById(11);
            if (tuteur)
                s->Tuteur = employeur->GetResponsables()->FindById(12);
            s->Secteur = employeur->FindSecteurById(5);
        }
        // The list takes the new internship over; nothing here deletes it.
        stages->Add(s);
        EXPECT_TRUE(stages->Save());
        // Read before ReleaseStages(), after which s must no longer be used.
        const int id = s->Id;
        // Drops the pupil's loaded list, so that later reads go back to the database and see rows
        // changed there directly by a test.
        eleve.ReleaseStages();
        // The year is changed by SQL after saving, because the internship is written through a
        // pupil of the current school year.
        if (annee != kRsAnnee)
            ExecSql(QStringLiteral("UPDATE STAGE SET ANNEE_SCOLAIRE = %1 WHERE STAGE_ID = %2")
                        .arg(annee)
                        .arg(id));
        return id;
    }

    // The expected supervising teacher, as "NOM PRENOM". It reads the same first teacher that
    // Stage() assigns, so the two must stay in step.
    QString Maitre() const
    {
        const int id = school.teacherIds.at(0);
        return FirstValue(QStringLiteral("SELECT NOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(id))
                   .toString() +
               QLatin1Char(' ') +
               FirstValue(QStringLiteral("SELECT PRENOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(id))
                   .toString();
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // a, b and adulte point to pupils of this school and are valid only as long as it is. Being
    // declared after env, it is destroyed before the data module.
    std::unique_ptr<TEcole> ecole;
    TEleve *a = nullptr;
    TEleve *b = nullptr;
    TEleve *adulte = nullptr;
};

// Keeps the order of the lines, so comparisons on the result also check the order.
QList<int> Ids(const QList<TLigneSourceStage> &lignes)
{
    QList<int> r;
    for (const TLigneSourceStage &l : lignes)
        r << l.StageId;
    return r;
}

// The cells of sheet 1 by reference: a shared string's text, a number as
// "#" and its value.
QMap<QString, QString> RsCellules(const QString &chemin, bool &formatTexte)
{
    QMap<QString, QString> cellules;
    int err = 0;
    // An .xlsx workbook is a zip archive of XML parts. If it cannot be opened the map comes back
    // empty and the callers' comparisons fail.
    zip_t *z = zip_open(QFile::encodeName(chemin).constData(), ZIP_RDONLY, &err);
    if (!z)
        return cellules;
    // Reads a whole entry into memory. A missing entry gives empty data, which the XML readers
    // below treat as the end of the document.
    auto lit = [z](const char *nom) {
        QByteArray data;
        zip_stat_t st;
        if (zip_stat(z, nom, 0, &st) != 0)
            return data;
        zip_file_t *f = zip_fopen(z, nom, 0);
        if (!f)
            return data;
        data.resize(static_cast<qsizetype>(st.size));
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        return data;
    };
    // The shared strings are read first, because the cells of the sheet refer to them only by
    // index.
    QStringList partages;
    {
        QXmlStreamReader x(lit("xl/sharedStrings.xml"));
        QString courant;
        while (!x.atEnd()) {
            x.readNext();
            // One string may be split over several t elements, so the text is gathered from the
            // start of si to its end.
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                courant.clear();
            else if (x.isStartElement() && x.name() == QLatin1String("t"))
                courant += x.readElementText();
            else if (x.isEndElement() && x.name() == QLatin1String("si"))
                partages << courant;
        }
    }
    {
        QXmlStreamReader x(lit("xl/worksheets/sheet1.xml"));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QLatin1String("c"))
                continue;
            const QString ref = x.attributes().value(QLatin1String("r")).toString();
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            QString v;
            // Reads on to the end of the cell; the atEnd() test stops the loop if the XML breaks
            // off before that.
            while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    v = x.readElementText();
            }
            // Type "s" means the value is an index into the shared strings. Anything else is
            // marked as a number, so a 9 stored as a number reads "#9" and one stored as text
            // reads "9".
            cellules.insert(ref,
                            type == QLatin1String("s") ? partages.value(v.toInt()) : QStringLiteral("#") + v);
        }
    }
    // Format 49 is the built-in text format of spreadsheets. This tells whether the styles mention
    // it, not which cells use it.
    formatTexte = lit("xl/styles.xml").contains("numFmtId=\"49\"");
    zip_close(z);
    return cellules;
}

// "A".."AP" of a 1-based column.
QString RsColonne(int c)
{
    QString r;
    // There is no zero digit in column letters, hence the c - 1. For 42: 41 % 26 = 15 gives P,
    // then 41 / 26 = 1 gives A, so "AP". For 26: 25 gives Z and 25 / 26 = 0 ends the loop.
    for (; c > 0; c = (c - 1) / 26)
        r.prepend(QChar(u'A' + (c - 1) % 26));
    return r;
}

} // namespace

// Running lines by their end date, year lines by their school year; a pupil
// with two running internships gets two lines, each its own internship.
TEST_F(RecapStages, RunningAndYearMembershipFollowTheDates)
{
    ASSERT_TRUE(a && b);
    // An internship counts as running when its end date is not before the day: 14 January is out,
    // 15 January is in. The start date plays no part, so one that begins in February is listed
    // too. The yearly list looks only at the school year, even for an internship already ended.
    const struct
    {
        const char *cas;
        TDateTime debut, fin;
        int annee;
        bool enCours, annuel;
    } cas[] = {{"ended yesterday", Jour(2025, 9, 1), Jour(2026, 1, 14), kRsAnnee, false, true},
               {"ends today", Jour(2025, 9, 1), Jour(2026, 1, 15), kRsAnnee, true, true},
               {"starts next month", Jour(2026, 2, 15), Jour(2026, 6, 30), kRsAnnee, true, true},
               {"earlier year, still running", Jour(2024, 9, 1), Jour(2026, 3, 1), kRsAnnee - 1, true, false},
               {"earlier year, ended", Jour(2024, 9, 1), Jour(2025, 6, 30), kRsAnnee - 1, false, false}};
    QList<int> enCours, annuels;
    for (const auto &c : cas) {
        const int id = Stage(*a, 1, c.debut, c.fin, true, c.annee);
        if (c.enCours)
            enCours << id;
        if (c.annuel)
            annuels << id;
    }
    const QList<TLigneSourceStage> courants = LignesStagesEnCours(kRsJour);
    // The running list is expected in the order in which the internships were created.
    EXPECT_EQ(Ids(courants), enCours);
    for (const TLigneSourceStage &l : courants) {
        EXPECT_EQ(l.EleveId, a->ELEVE_ID);
        EXPECT_EQ(l.EmployeurId, 1);
    }
    // The yearly list is sorted before comparing, so its own order is not checked here; annuels is
    // in creation order, which means ascending identifiers.
    QList<int> annee = Ids(LignesStagesAnnee(*ecole));
    std::sort(annee.begin(), annee.end());
    EXPECT_EQ(annee, annuels);

    // Two running internships of one pupil: each line prints its own.
    const QList<TNoeudStage> vue = ConstruitVueStages(*ecole, TVueStages::Eleve, courants);
    // Three of the five cases are running: the one ending today, the one starting next month and
    // the one from the earlier year.
    ASSERT_EQ(vue.size(), 3);
    const QList<TLignePlanning> planning = ConstruitPlanning(vue, false);
    QSet<QString> fins;
    // Column 4 is the end date. The three dates differ, so three distinct values prove that no
    // line repeats another internship of the same pupil.
    for (const TNoeudStage &n : vue)
        fins << n.Colonnes[4];
    EXPECT_EQ(fins.size(), 3);
    ASSERT_EQ(planning.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(planning[i].StageId, vue[i].StageId);
}

TEST_F(RecapStages, ALineIsReadFromItsFieldsWithEmptyOnesDropped)
{
    // Empty fields are removed before the positions are counted. In "12,,3,01/09/2025,30/06/2026"
    // the 3 becomes the employer, four fields remain and the internship identifier, which would be
    // the fifth, is 0. Fewer than four fields, or a pupil that is not a number, make the line
    // invalid.
    const struct
    {
        const char *ligne;
        bool ok;
        int eleve, employeur, stage;
        const char *debut;
    } cas[] = {{"12,3,01/09/2025,30/06/2026,77", true, 12, 3, 77, "01/09/2025"},
               {"12,,3,01/09/2025,30/06/2026", true, 12, 3, 0, "01/09/2025"},
               {"12,3,01/09/2025", false, 0, 0, 0, ""},
               {"x,3,01/09/2025,30/06/2026", false, 0, 3, 0, "01/09/2025"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.ligne);
        TLigneSourceStage l;
        EXPECT_EQ(LitLigneStage(QString::fromLatin1(c.ligne), l), c.ok);
        // For a refused line only the return value is checked, not what was left in l.
        if (!c.ok)
            continue;
        EXPECT_EQ(l.EleveId, c.eleve);
        EXPECT_EQ(l.EmployeurId, c.employeur);
        EXPECT_EQ(l.StageId, c.stage);
        EXPECT_EQ(l.Debut, QString::fromLatin1(c.debut));
    }
}

// The three views: flat, by class, by employer; a line of an unknown pupil
// is skipped, an unknown employer leaves its column empty or (by employer)
// the line out.
TEST_F(RecapStages, TheThreeViewsGroupTheLines)
{
    ASSERT_TRUE(a && b);
    const int sa = Stage(*a, 1, Jour(2025, 9, 1), Jour(2026, 6, 30));
    const int sb = Stage(*b, 2, Jour(2025, 10, 1), Jour(2026, 5, 31));
    const int perdu = Stage(*b, 1, Jour(2025, 11, 1), Jour(2026, 4, 30));
    // The employer is changed by SQL because Stage() needs one that exists.
    ExecSql(QStringLiteral("UPDATE STAGE SET EMPLOYEUR_ID = 99 WHERE STAGE_ID = %1").arg(perdu));
    QList<TLigneSourceStage> lignes = LignesStagesEnCours(kRsJour);
    // A copy of a valid line with only the pupil changed, so that nothing else can cause it to be
    // skipped.
    TLigneSourceStage inconnu = lignes.first();
    inconnu.EleveId = 987654;
    lignes << inconnu;

    const QList<TNoeudStage> parEleve = ConstruitVueStages(*ecole, TVueStages::Eleve, lignes);
    // Four lines go in and three come out: only the unknown pupil's is dropped.
    ASSERT_EQ(parEleve.size(), 3);
    for (const TNoeudStage &n : parEleve) {
        EXPECT_FALSE(n.IsGroupe());
        EXPECT_EQ(n.Colonnes[1], n.Eleve->Classe->GetLibelle());
        EXPECT_EQ(n.Colonnes[0], n.Eleve->GetNomMajuscule() + QLatin1Char(' ') + n.Eleve->PRENOM);
        // The unknown employer blanks the column but keeps the line in this view.
        if (n.StageId == perdu)
            EXPECT_TRUE(n.Colonnes[2].isEmpty());
        if (n.StageId == sa)
            EXPECT_EQ(n.Colonnes.mid(2),
                      (QStringList{QStringLiteral("Garage Dupont"), FormatDateShort(Jour(2025, 9, 1)),
                                   FormatDateShort(Jour(2026, 6, 30))}));
    }
    // The comparison ignores case. Pupil b has two lines with the same name, which is_sorted
    // accepts, since it only rejects a line that must come before its predecessor.
    EXPECT_TRUE(
        std::is_sorted(parEleve.begin(), parEleve.end(), [](const TNoeudStage &x, const TNoeudStage &y) {
            return x.Colonnes[0].compare(y.Colonnes[0], Qt::CaseInsensitive) < 0;
        }));

    const QList<TNoeudStage> parClasse = ConstruitVueStages(*ecole, TVueStages::Classe, lignes);
    ASSERT_EQ(parClasse.size(), 2);
    for (const TNoeudStage &g : parClasse) {
        ASSERT_TRUE(g.IsGroupe());
        ASSERT_NE(g.Classe, nullptr);
        EXPECT_EQ(g.Colonnes[0], g.Classe->GetLibelle());
        for (const TNoeudStage &n : g.Enfants) {
            EXPECT_EQ(n.Eleve->Classe, g.Classe);
            // The class is already on the group's own line, so the column is left blank below it.
            EXPECT_TRUE(n.Colonnes[1].isEmpty());
        }
    }
    // One line for a and two for b, including the one with the unknown employer.
    EXPECT_EQ(parClasse[0].Enfants.size() + parClasse[1].Enfants.size(), 3);

    const QList<TNoeudStage> parEmployeur = ConstruitVueStages(*ecole, TVueStages::Employeur, lignes);
    // With no employer to group under, the line changed to 99 disappears here. Employer 2 comes
    // before employer 1 because the groups follow the names.
    ASSERT_EQ(parEmployeur.size(), 2);
    EXPECT_EQ(parEmployeur[0].Colonnes[0], QStringLiteral("Boulangerie Henrard"));
    EXPECT_EQ(parEmployeur[1].Colonnes[0], QStringLiteral("Garage Dupont"));
    ASSERT_EQ(parEmployeur[0].Enfants.size(), 1);
    EXPECT_EQ(parEmployeur[0].Enfants[0].StageId, sb);
    EXPECT_EQ(parEmployeur[0].Enfants[0].Colonnes[1], b->Classe->GetLibelle());
    // As in the class view, the column that repeats the group's heading stays empty: here the
    // employer, while the class is shown.
    EXPECT_TRUE(parEmployeur[0].Enfants[0].Colonnes[2].isEmpty());
    ASSERT_EQ(parEmployeur[1].Enfants.size(), 1);
    EXPECT_EQ(parEmployeur[1].Enfants[0].StageId, sa);
}

// The planning columns: company address on two lines, the tutor's GSM when
// he has no telephone, nothing without tutor; the last two columns blank.
TEST_F(RecapStages, ThePlanningListShowsCompanyAndTutor)
{
    ASSERT_TRUE(a && b);
    Stage(*a, 1, Jour(2025, 9, 1), Jour(2026, 6, 30));
    Stage(*b, 1, Jour(2025, 9, 1), Jour(2026, 6, 30), false);
    // Built from the yearly list with the second argument true, which leaves out internships that
    // can no longer be found.
    const QList<TLignePlanning> planning =
        ConstruitPlanning(ConstruitVueStages(*ecole, TVueStages::Classe, LignesStagesAnnee(*ecole)), true);
    ASSERT_EQ(planning.size(), 2);
    EXPECT_EQ(TitresPlanningStages().size(), 8);
    for (const TLignePlanning &g : planning) {
        ASSERT_TRUE(g.IsGroupe());
        ASSERT_EQ(g.Enfants.size(), 1);
        const TLignePlanning &l = g.Enfants[0];
        ASSERT_EQ(l.Colonnes.size(), 8);
        EXPECT_EQ(l.Colonnes[1], QStringLiteral("Garage Dupont"));
        EXPECT_EQ(l.Colonnes[2], QStringLiteral("Chaussée de Louvain, 212\n5000 Namur"));
        // a's tutor has an empty telephone, so his column takes the GSM. b's internship was
        // written without a tutor and leaves the three columns empty, although the employer has
        // contacts.
        const QStringList tuteur =
            l.Eleve == a ? QStringList{QStringLiteral("Lambert"), QStringLiteral("0476 44 55 66"),
                                       QStringLiteral("anne@dupont.be")}
                         : QStringList{QString(), QString(), QString()};
        EXPECT_EQ(l.Colonnes.mid(3, 3), tuteur);
        EXPECT_TRUE(l.Colonnes[6].isEmpty() && l.Colonnes[7].isEmpty());
    }
}

// A section per ticked class holding a pupil, with its class, its study
// and the supervising teacher of this year's internship; none ticked, none.
TEST_F(RecapStages, ClassSectionsFollowTheTickedClasses)
{
    ASSERT_TRUE(a && b);
    Stage(*a, 1, Jour(2025, 9, 1), Jour(2026, 6, 30));
    // From the earlier year but still running: it appears in the running list while belonging to
    // another school year, which is what decides the teacher below.
    Stage(*b, 2, Jour(2024, 9, 1), Jour(2026, 6, 30), true, kRsAnnee - 1);
    const QList<TLignePlanning> planning = ConstruitPlanning(
        ConstruitVueStages(*ecole, TVueStages::Classe, LignesStagesEnCours(kRsJour)), false);
    // An empty selection means no section, not all of them.
    EXPECT_TRUE(SectionsPlanning(*ecole, planning, {}).isEmpty());
    const QList<TSectionPlanning> sections = SectionsPlanning(*ecole, planning, {a->Classe, b->Classe});
    ASSERT_EQ(sections.size(), 2);
    for (const TSectionPlanning &s : sections) {
        ASSERT_EQ(s.Lignes.size(), 1);
        TEleve *e = s.Lignes[0].Eleve;
        EXPECT_EQ(s.Classe, e->Classe->GetLibelle());
        EXPECT_EQ(s.Section, e->GetEtude().DESCRIPTIF);
        // The internship of an earlier year names no teacher.
        EXPECT_EQ(s.MaitreStage, e == a ? Maitre() : QString());
    }
    // Ticking only b's class must leave out a's group, although the planning still holds both.
    const QList<TSectionPlanning> une = SectionsPlanning(*ecole, planning, {b->Classe});
    ASSERT_EQ(une.size(), 1);
    EXPECT_EQ(une[0].Lignes[0].Eleve, b);
}

// The workbook read back: the 42 headings, text cells in the text format,
// typed numbers, a minor's guardian columns, an adult's left blank and a
// missing tutor leaving the next columns in place.
TEST_F(RecapStages, TheWorkbookHoldsTheFortyTwoColumns)
{
    ASSERT_TRUE(a && adulte);
    Stage(*a, 1, Jour(2025, 9, 1), Jour(2026, 6, 30));
    Stage(*adulte, 1, Jour(2025, 9, 1), Jour(2026, 6, 30), false);
    const QList<TLignePlanning> planning =
        ConstruitPlanning(ConstruitVueStages(*ecole, TVueStages::Eleve, LignesStagesAnnee(*ecole)), true);
    ASSERT_EQ(planning.size(), 2);
    // The folder and the workbook in it are deleted when the test ends.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("stages.xlsx"));
    QString erreur;
    ASSERT_TRUE(EcritClasseurStages(chemin, LignesExportStages(*ecole, planning, kRsJour), erreur))
        << erreur.toStdString();
    bool formatTexte = false;
    const QMap<QString, QString> c = RsCellules(chemin, formatTexte);
    EXPECT_TRUE(formatTexte);
    const QStringList titres = TitresExportStages();
    ASSERT_EQ(titres.size(), 42);
    // Row 1 holds the headings. The list counts from 0 and the columns from 1, so heading 0 is in
    // A1 and heading 41 in AP1.
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(c.value(RsColonne(i + 1) + QStringLiteral("1")), titres[i]) << i;
    // The wording is checked to the letter. Index 11 is column 12, 16 is column 17 and 33 is
    // column 34, the columns read as "112", "Dupont" and the teacher's name further down.
    EXPECT_EQ(titres[11], QStringLiteral("N° de commmission de l'entreprise"));
    EXPECT_EQ(titres[16], QStringLiteral("L'entreprise représenté par"));
    EXPECT_EQ(titres[33], QStringLiteral("Maitre de stage"));

    for (int r = 2; r <= 3; ++r) {
        const QString n = QString::number(r);
        // The two pupils may come in either order, so each row is recognised by the first name in
        // column B. This needs a and adulte to have different first names.
        const bool mineur = c.value(QStringLiteral("B") + n) == a->PRENOM;
        TEleve *e = mineur ? a : adulte;
        SCOPED_TRACE(e->NOM.toStdString());
        auto cell = [&](int col) { return c.value(RsColonne(col) + n); };
        EXPECT_EQ(cell(1), e->GetNomMajuscule());
        EXPECT_EQ(cell(4), QStringLiteral("Garage Dupont"));
        // One line without a comma, unlike the planning column, which has "Chaussée de Louvain,
        // 212" and the town on a second line.
        EXPECT_EQ(cell(5), QStringLiteral("Chaussée de Louvain 212 5000 Namur"));
        EXPECT_EQ(cell(12), QStringLiteral("112"));
        EXPECT_EQ(cell(17), QStringLiteral("Dupont"));
        EXPECT_EQ(cell(18), QStringLiteral("Gérant"));
        // The adult's internship has no tutor: these columns are blank, but the sector must still
        // be in column 23 and not shift to the left.
        EXPECT_EQ(cell(19), mineur ? QStringLiteral("Lambert") : QString());
        EXPECT_EQ(cell(21), mineur ? QStringLiteral("0476 44 55 66") : QString());
        EXPECT_EQ(cell(22), mineur ? QStringLiteral("anne@dupont.be") : QString());
        EXPECT_EQ(cell(23), QStringLiteral("Garage"));
        EXPECT_EQ(cell(26), FormatDateShort(e->NAISSANCE_DATE));
        const tAdresseEleve adr = e->GetAdresse();
        // The guardian's name and town come from the pupil's address and are filled only for the
        // minor.
        EXPECT_EQ(cell(29), mineur ? adr.NOM_RESP : QString());
        EXPECT_EQ(cell(33), mineur ? adr.CODE_POSTAL + QLatin1Char(' ') + adr.LOCALITE : QString());
        EXPECT_EQ(cell(34), Maitre());
        // The "#" shows that the cell holds a real number and not text. The dates around it have
        // none: they are stored as text in the short format.
        EXPECT_EQ(cell(35), QStringLiteral("#9"));
        EXPECT_EQ(cell(36), FormatDateShort(Jour(2025, 9, 1)));
        EXPECT_EQ(cell(38), QStringLiteral("#1"));
        EXPECT_EQ(cell(39), QStringLiteral("#13"));
        EXPECT_EQ(cell(40), QStringLiteral("#24"));
        EXPECT_EQ(cell(41), QStringLiteral("#250.5"));
        EXPECT_EQ(cell(42), FormatDateShort(Jour(2025, 9, 1)));
    }
    // AQ is column 43, one past the last heading.
    EXPECT_TRUE(c.value(QStringLiteral("AQ2")).isEmpty());
}

// The export goes to the private folder and is opened; when nothing opens
// it, its path is shown.
TEST_F(RecapStages, TheExportOpensTheWorkbookOrShowsWhereItIs)
{
    ASSERT_TRUE(a);
    Stage(*a, 1, Jour(2025, 9, 1), Jour(2026, 6, 30));
    const QList<TLignePlanning> planning =
        ConstruitPlanning(ConstruitVueStages(*ecole, TVueStages::Eleve, LignesStagesEnCours(kRsJour)), false);
    // One round where the file is opened and one where nothing opens it; the export itself must
    // succeed in both.
    for (const bool ouvre : {true, false}) {
        SCOPED_TRACE(ouvre);
        QStringList ouverts;
        // The opener refers to local variables of this round, so it is removed again after the
        // export, before they go out of scope.
        SetOuvreurFichier([&](const QString &chemin) {
            ouverts << chemin;
            return ouvre;
        });
        ScriptedMessageResponder boites;
        // An answer is scripted only for the round that is expected to show a message.
        if (!ouvre)
            boites.Script(MessageAnswer::Ok);
        QString chemin, erreur;
        ASSERT_TRUE(ExporteStagesExcel(*ecole, planning, kRsJour, chemin, erreur)) << erreur.toStdString();
        SetOuvreurFichier({});
        // The opener is called exactly once, with the same path that the export returns.
        EXPECT_EQ(ouverts, QStringList{chemin});
        // Neither the group nor other users may read the workbook, which holds pupils' personal
        // data.
        EXPECT_FALSE(
            QFile::permissions(chemin).testAnyFlags(QFileDevice::ReadOther | QFileDevice::ReadGroup));
        ASSERT_EQ(boites.Shown().size(), ouvre ? 0 : 1);
        if (!ouvre)
            EXPECT_TRUE(boites.Shown()[0].text.contains(QDir::toNativeSeparators(chemin)));
        // The export chooses its own folder rather than a temporary one of the test, so the file
        // has to be removed here.
        QFile::remove(chemin);
    }
}

// A line whose internship is gone (deleted, or its employer removed) keeps
// an empty line on the running tab and none on the year's.
TEST_F(RecapStages, AnInternshipNoLongerFoundIsLeftOutOfTheYearsList)
{
    ASSERT_TRUE(a && b);
    const int garde = Stage(*a, 1, Jour(2025, 9, 1), Jour(2026, 6, 30));
    const int perdu = Stage(*b, 2, Jour(2025, 9, 1), Jour(2026, 6, 30));
    const QList<TNoeudStage> vue =
        ConstruitVueStages(*ecole, TVueStages::Eleve, LignesStagesEnCours(kRsJour));
    ASSERT_EQ(vue.size(), 2);
    // Deleted after the view is built, so the view still has a line for an internship that is gone
    // when the planning looks it up.
    ExecSql(QStringLiteral("DELETE FROM STAGE WHERE STAGE_ID = %1").arg(perdu));
    for (const bool seulementTrouves : {false, true}) {
        SCOPED_TRACE(seulementTrouves);
        // With false both lines remain, with true only the one whose internship is found.
        const QList<TLignePlanning> planning = ConstruitPlanning(vue, seulementTrouves);
        ASSERT_EQ(planning.size(), seulementTrouves ? 1 : 2);
        for (const TLignePlanning &l : planning) {
            // The pupil's name comes from the pupil himself and is there in both cases; the
            // company needs the internship and is empty without it.
            EXPECT_EQ(l.Colonnes[0], LibelleEleveStage(*l.Eleve));
            EXPECT_EQ(l.Colonnes[1], l.StageId == garde ? QStringLiteral("Garage Dupont") : QString());
        }
    }
}
