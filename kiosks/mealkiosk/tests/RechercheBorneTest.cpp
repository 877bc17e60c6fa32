// The meal kiosk's search pages over the small demo school (online, network
// mode) and a made-up school of many classes written into the cache files
// (offline): levels, years, DASPA classes, class and photo pages, staff types
// and members, and the person chosen served as after a scan.

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "platform/DbError.h"
#include "platform/TFileTable.h"

#include <QBuffer>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Has the same role as a first base class as in the reception fixture: its constructor registers
// the kiosk schema before the database base is constructed.
struct RchKiosquesDabord
{
    RchKiosquesDabord() { RegisterKiosksSchema(); }
};

const QString kRchMac = QStringLiteral("00-11-22-33-44-66");

// Collects the first column of a query as a set, so neither the order of the rows nor a repeated
// identifier affects the comparisons.
QSet<int> RchIds(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.Open();
    QSet<int> ids;
    for (; !q.Eof(); q.Next())
        ids.insert(q.Fields(0).AsInteger());
    return ids;
}

// A photo belongs to a pupil or to a staff member. A null Eleve means that Personnel must be set,
// which lets pupil and staff pages share this helper.
QSet<int> RchPhotoIds(const TEtatRecherche &r)
{
    QSet<int> ids;
    for (const TPhotoRecherche &p : r.Photos)
        ids.insert(p.Eleve ? p.Eleve->Id : p.Personnel->Id);
    return ids;
}

// Returns a list and not a set: the order of the buttons is part of what is checked.
QStringList RchCaptions(const QList<TBoutonRecherche> &boutons)
{
    QStringList captions;
    for (const TBoutonRecherche &b : boutons)
        captions << b.Caption;
    return captions;
}

// Finds a class by its key, which the buttons carry in Hint, and returns its position in the whole
// list, the index ClassButtonClick expects. Returns -1 when the class is not offered.
int RchIndexClasse(const TEtatRecherche &r, const QString &cle)
{
    for (int i = 0; i < r.Classes.size(); ++i)
        if (r.Classes.at(i).Hint == cle)
            return i;
    return -1;
}

// Encodes a small plain image as PNG bytes in memory, the form in which the cache stores a photo.
QByteArray RchPng(QRgb couleur)
{
    QImage image(12, 16, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The made-up school's classes: (key, label, year, DASPA, fundamental, pupils).
struct RchClasse
{
    QString cle;
    QString nom;
    int niveau;
    bool daspa;
    bool fondamental;
    int eleves;
};

// The sizes are chosen around the page limits. Thirty classes in year 3 overflow a page of 28 by
// two; 43, 21 and 20 pupils give three pages of photos, one exactly full and one just short. The
// number is padded to two digits, so class 3 has the key S3X03 and the label 3X03. The photo test
// relies on the label being the key without its first letter.
QList<RchClasse> RchEcoleInventee()
{
    QList<RchClasse> classes;
    classes << RchClasse{QStringLiteral("FM1A"), QStringLiteral("M1 A"), 1, false, true, 4};
    for (int i = 1; i <= 30; ++i)
        classes << RchClasse{QStringLiteral("S3X%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("3X%1").arg(i, 2, 10, QLatin1Char('0')),
                             3,
                             false,
                             false,
                             i == 1   ? 43
                             : i == 2 ? 21
                             : i == 3 ? 20
                                      : 1};
    // Year 2 holds a DASPA class beside an ordinary one, so the two ways of reaching it show
    // different lists.
    classes << RchClasse{QStringLiteral("S2DASPA"), QStringLiteral("2 DASPA"), 2, true, false, 3};
    classes << RchClasse{QStringLiteral("S2A"), QStringLiteral("2 A"), 2, false, false, 2};
    // A quote in a key, and a key that is the start of it.
    classes << RchClasse{QStringLiteral("S1X'A"), QStringLiteral("1X'A"), 1, false, false, 22};
    // If one key were taken for the other, or matched by its beginning, the 22 and 2 pupils of
    // these classes would mix and the count of photos would give it away.
    classes << RchClasse{QStringLiteral("S1X"), QStringLiteral("1X"), 1, false, false, 2};
    return classes;
}

// The bases are constructed in the order listed, so the schema is registered before the database
// fixture exists. The helpers below serve both online tests on the demo school and offline tests
// on invented cache files.
class RechercheBorne : private RchKiosquesDabord, public RepasAnneeDb
{
protected:
    // Sets the shared parameters again for each test and opens the meal types to all kinds of
    // person. Mode 0 with a fixed TypeRepas makes a valid choice record that meal at once; tests
    // that want the meal page set Mode to 1.
    RechercheBorne()
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = 1;
        GlobalParams.BORNE_INTE = 1;
        GlobalParams.BORNE_FACT = 1;
        GlobalParams.BORNE_PERS = 1;
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        folder = dir.path();
        Reglages({{"Mode", "0"}, {"TypeRepas", QString::number(repas.id)}, {"LibelleRepas", "Repas chaud"}});
    }

    // Loads the file before writing so that the other keys stay: changing Mode alone keeps
    // TypeRepas and LibelleRepas.
    void Reglages(const QList<std::pair<const char *, QString>> &valeurs) const
    {
        KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
        file.Load();
        for (const auto &[cle, valeur] : valeurs)
            file.WriteString(QLatin1String(cle), valeur);
        file.Save();
    }

    // Poste is set before Start. The offline form reads the cache files in the folder, so an
    // online start must have left them there first.
    std::unique_ptr<TControleurBorneRepas> Borne(bool offline = false) const
    {
        auto c = std::make_unique<TControleurBorneRepas>(folder);
        c->Ini().Poste = {kRchMac, QStringLiteral("cantine"), QStringLiteral("BORNE-R"),
                          QStringLiteral("9.0")};
        EXPECT_TRUE(c->Start(offline)) << c->StartMessage().toStdString();
        return c;
    }

    // The cache files of an online start, with the classes and pupils
    // replaced by the made-up school's; pupil n has the identifier 900000 + n.
    void EcoleInventee() const
    {
        // The controller returned is dropped at the end of this statement; what counts is the set
        // of cache files its online start leaves in the folder.
        Borne();
        TCacheBorne cache(nullptr, {true, false, 0}, folder);
        // The tables are created, then filled, and two of them are emptied and rewritten. As only
        // those two are saved at the end, the other cache files keep the demo school's data.
        cache.CreateDataSets();
        cache.FillDataSets();
        TFileTable &classes = cache.Classes();
        TFileTable &eleves = cache.Eleves();
        classes.EmptyDataSet();
        eleves.EmptyDataSet();
        int n = 0;
        for (const RchClasse &c : RchEcoleInventee()) {
            classes.Append();
            classes.SetValue(QStringLiteral("NOM"), c.nom);
            classes.SetValue(QStringLiteral("NIVEAU"), c.niveau);
            classes.SetValue(QStringLiteral("ID"), c.cle);
            classes.SetValue(QStringLiteral("FLG_DASPA"), c.daspa);
            classes.SetValue(QStringLiteral("FLG_FONDAMENTAL"), c.fondamental);
            classes.Post();
            for (int i = 0; i < c.eleves; ++i) {
                // The count runs on through all the classes, which keeps the identifiers unique.
                // The four pupils of FM1A are 900001 to 900004, and the first of S3X01 is 900005.
                ++n;
                eleves.Append();
                eleves.SetValue(QStringLiteral("ID"), 900000 + n);
                eleves.SetValue(QStringLiteral("NOM"), QStringLiteral("NOM%1").arg(n));
                eleves.SetValue(QStringLiteral("PRENOM"), QStringLiteral("Prénom %1").arg(n));
                eleves.SetValue(QStringLiteral("CLASSE"), c.nom);
                eleves.SetValue(QStringLiteral("MATRICULE"), QStringLiteral("FX%1").arg(n));
                // This must be the same key as the ID of the class row, since it ties the pupil to
                // his class; CLASSE holds the label instead.
                eleves.SetValue(QStringLiteral("CLASSE_ID"), c.cle);
                eleves.SetValue(QStringLiteral("INTERNE"), QStringLiteral("E"));
                eleves.SetValue(QStringLiteral("BALANCE"), 20.0);
                eleves.SetValue(QStringLiteral("SESSION2"), 0);
                eleves.SetValue(QStringLiteral("FACTURER"), false);
                eleves.SetValue(QStringLiteral("TYPE_ELEVE"), 1);
                // Odd pupils get a photo and even ones none. As 900000 is even, the identifier has
                // the same parity as n, which the photo test uses to know which pictures to
                // expect.
                if (n % 2)
                    eleves.SetValue(QStringLiteral("PHOTO"), RchPng(qRgb(n % 255, 90, 195)));
                eleves.Post();
            }
        }
        // The names must be those TCacheBorne uses, or the next offline start would still read the
        // demo school.
        classes.SaveToFile(folder + QLatin1Char('/') + QLatin1String(TCacheBorne::FichierClasses));
        eleves.SaveToFile(folder + QLatin1Char('/') + QLatin1String(TCacheBorne::FichierEleves));
    }

    // The present pupils of a class of the demo school, by the year's model.
    static QSet<int> ElevesDeClasse(const TEcole &ecole, const QString &cle)
    {
        QSet<int> ids;
        const TClasse *c = ecole.GetClasseByKey(cle);
        for (int i = 0; c && i < c->NbEleves(); ++i)
            if (const TEleve *e = c->GetEleve(i); e && !e->FlgSortie)
                ids.insert(e->ELEVE_ID);
        return ids;
    }

    QTemporaryDir dir;
    QString folder;
};

// ---------------------------------------------------------------- pupils, demo school online

TEST_F(RechercheBorne, LevelsYearsAndClassesOfTheDemoSchool)
{
    auto borne = Borne();
    ASSERT_FALSE(borne->Offline());
    borne->GoToSearchChoice();
    EXPECT_EQ(borne->Page(), TPageBorne::Recherche);
    EXPECT_TRUE(borne->ViaSearch());
    // The demo school has nursery and primary classes: the level comes first.
    borne->ShowStudentSearch();
    EXPECT_EQ(borne->Page(), TPageBorne::RechercheEnseignement);

    auto ecole = LoadYear();
    struct Cas
    {
        int level;
        QStringList annees;
    };
    const QList<Cas> cas = {
        {0, {"1ere année", "2e année", "3e année", "4e année", "5e année", "6e année"}},
        {1, {"1ere année", "2e année", "3e année", "4e année", "5e année", "6e année", "7e année"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.level);
        borne->ChooseLevel(c.level);
        EXPECT_EQ(borne->Page(), TPageBorne::RechercheAnnee);
        EXPECT_EQ(RchCaptions(borne->Recherche().Annees), c.annees);
        int classes = 0;
        // Loops over a copy, because the clicks inside change the search state that holds the
        // original list.
        for (const TBoutonRecherche &annee : QList<TBoutonRecherche>(borne->Recherche().Annees)) {
            borne->YearButtonClick(annee.Tag);
            EXPECT_EQ(borne->Page(), TPageBorne::RechercheClasse);
            EXPECT_EQ(borne->GetChosenYear(), annee.Tag);
            QSet<QString> attendues;
            for (int i = 0; i < ecole->NbClasses(); ++i) {
                const TClasse *k = ecole->GetClasse(i);
                // A class is expected when its year and level match and at least one of its pupils
                // is still present; classes that everyone has left get no button.
                if (k->Niveau == annee.Tag && k->IsFondamental() == (c.level == 0) && !k->TousSortis())
                    attendues.insert(k->CleClasse);
            }
            QSet<QString> vues;
            for (const TBoutonRecherche &b : borne->Recherche().Classes)
                vues.insert(b.Hint);
            EXPECT_EQ(vues, attendues) << annee.Caption.toStdString();
            classes += int(vues.size());
        }
        // Two empty sets are equal, so without this check a level that showed no class at all
        // would pass.
        EXPECT_GT(classes, 0);
        borne->PreviousFromClass();
        EXPECT_EQ(borne->Page(), TPageBorne::RechercheAnnee);
        borne->PreviousFromYear();
        EXPECT_EQ(borne->Page(), TPageBorne::RechercheEnseignement);
    }
    borne->PreviousFromLevel();
    EXPECT_EQ(borne->Page(), TPageBorne::Recherche);
}

// The pupil chosen on the photo page is served as a scan serves him, in
// each mode: the meal recorded at once, or the meal page with "Précédent".
TEST_F(RechercheBorne, APupilChosenByPhotoIsServedAsAfterAScan)
{
    struct Cas
    {
        const char *mode;
        TIssueScan issue;
        TPageBorne page;
        int lignes;
    };
    const QList<Cas> cas = {{"0", TIssueScan::Enregistre, TPageBorne::Accueil, 1},
                            {"1", TIssueScan::ChoixRepas, TPageBorne::SelectionRepas, 0}};
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, '1');
    ASSERT_NE(eleve, nullptr);
    const QString cle = eleve->Classe->CleClasse;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.mode);
        // A meal recorded in the first case would otherwise be counted in the second, which
        // expects no row.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        Reglages({{"Mode", c.mode}});
        auto borne = Borne();
        borne->GoToSearchChoice();
        borne->ChooseLevel(1);
        borne->YearButtonClick(eleve->Classe->Niveau);
        const int index = RchIndexClasse(borne->Recherche(), cle);
        ASSERT_GE(index, 0);
        borne->ClassButtonClick(index);
        EXPECT_EQ(borne->Page(), TPageBorne::RechercheEleve);
        EXPECT_EQ(borne->Recherche().TitreClasse, QStringLiteral("Classe: ") + eleve->Classe->GetLibelle());
        EXPECT_EQ(RchPhotoIds(borne->Recherche()), ElevesDeClasse(*ecole, cle));
        EXPECT_FALSE(borne->Recherche().ValiderActif);
        EXPECT_EQ(borne->ValidateSearch(), TIssueScan::Ignore); // nobody chosen yet

        int photo = -1;
        // The photo is looked up by identifier, so the test does not depend on how the page sorts
        // the pupils.
        for (int i = 0; i < borne->Recherche().Photos.size(); ++i)
            if (borne->Recherche().Photos.at(i).Eleve->Id == eleve->ELEVE_ID)
                photo = i;
        ASSERT_GE(photo, 0);
        borne->StudentPhotoClick(photo);
        EXPECT_TRUE(borne->Recherche().Photos.at(photo).Selectionne);
        // Choosing a pupil must select his photo and no other.
        EXPECT_EQ(std::count_if(borne->Recherche().Photos.begin(), borne->Recherche().Photos.end(),
                                [](const TPhotoRecherche &p) { return p.Selectionne; }),
                  1);
        // The click already makes him the current pupil, before the validation.
        ASSERT_TRUE(borne->CurrentStudent());
        EXPECT_EQ(borne->ValidateSearch(), c.issue);
        EXPECT_EQ(borne->Page(), c.page);
        const QList<StoredMeal> rows = Stored(false, eleve->ELEVE_ID, Clock::Today());
        EXPECT_EQ(rows.size(), c.lignes);
        if (c.lignes)
            EXPECT_EQ(rows.first().typeId, repas.id);
        if (c.page == TPageBorne::SelectionRepas) {
            EXPECT_TRUE(borne->ViaSearch());
            EXPECT_EQ(borne->PersonneAffichee().Nom, eleve->GetNomMajuscule());
            // "Précédent" goes back to the photos, the pupil still chosen.
            borne->BackToSearch();
            EXPECT_EQ(borne->Page(), TPageBorne::RechercheEleve);
            EXPECT_TRUE(borne->Recherche().ValiderActif);
            // A second validation gives the same outcome without a new click, which shows that the
            // return kept the choice.
            EXPECT_EQ(borne->ValidateSearch(), TIssueScan::ChoixRepas);
        }
    }
}

// A card read on a search page serves its holder; the search is dropped.
TEST_F(RechercheBorne, AScanOnASearchPageServesTheCardHolder)
{
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, '1');
    ASSERT_NE(eleve, nullptr);
    auto borne = Borne();
    borne->GoToSearchChoice();
    borne->ChooseLevel(1);
    ASSERT_EQ(borne->Page(), TPageBorne::RechercheAnnee);
    EXPECT_EQ(borne->HandleScan(eleve->GetMatricule()), TIssueScan::Enregistre);
    EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
    EXPECT_FALSE(borne->ViaSearch());
    EXPECT_EQ(Stored(false, eleve->ELEVE_ID, Clock::Today()).size(), 1);
}

// Network mode: the pupils of the class come from the year's model, with
// their balance.
TEST_F(RechercheBorne, NetworkModeShowsThePupilsOfTheModel)
{
    Reglages({{"ModeEnReseau", "1"}});
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, '1');
    ASSERT_NE(eleve, nullptr);
    auto borne = Borne();
    ASSERT_TRUE(borne->Cache().ModeEnReseau());
    // The cache holds no pupil in this mode, so the photos checked below cannot come from it.
    EXPECT_EQ(borne->Cache().Eleves().RecordCount(), 0);
    borne->ChooseLevel(1);
    borne->YearButtonClick(eleve->Classe->Niveau);
    borne->ClassButtonClick(RchIndexClasse(borne->Recherche(), eleve->Classe->CleClasse));
    EXPECT_EQ(RchPhotoIds(borne->Recherche()), ElevesDeClasse(*ecole, eleve->Classe->CleClasse));
    for (const TPhotoRecherche &p : borne->Recherche().Photos) {
        const TEleve *e = ecole->GetEleveById(p.Eleve->Id);
        // Besides the right pupils, the page must show the model's balance and its name in
        // capitals.
        EXPECT_EQ(p.Eleve->Balance, e->GetSoldeRepas());
        EXPECT_EQ(p.Nom, e->GetNomMajuscule());
    }
}

// ---------------------------------------------------------------- the made-up school, offline

TEST_F(RechercheBorne, OfflineTheLevelsAndTheDaspaButtonAreKept)
{
    EcoleInventee();
    auto borne = Borne(true);
    ASSERT_TRUE(borne->Offline());
    borne->GoToSearchChoice();
    borne->ShowStudentSearch();
    EXPECT_EQ(borne->Page(), TPageBorne::RechercheEnseignement);
    borne->ChooseLevel(0);
    EXPECT_EQ(borne->Recherche().Annees.size(), 6); // never "DASPA" on the fundamental level
    borne->ChooseLevel(1);
    ASSERT_EQ(borne->Recherche().Annees.size(), 8);
    EXPECT_EQ(borne->Recherche().Annees.last().Caption, QStringLiteral("DASPA"));
    EXPECT_EQ(borne->Recherche().Annees.last().Tag, 10);

    // The DASPA class under its year and under "DASPA", its pupils both ways.
    for (int annee : {2, 10}) {
        SCOPED_TRACE(annee);
        borne->YearButtonClick(annee);
        const int index = RchIndexClasse(borne->Recherche(), QStringLiteral("S2DASPA"));
        ASSERT_GE(index, 0);
        // Year 2 offers 2 DASPA and 2 A; the DASPA button offers the first of them alone.
        EXPECT_EQ(borne->Recherche().Classes.size(), annee == 2 ? 2 : 1);
        borne->ClassButtonClick(index);
        // The flag of the chosen class tells how it was reached and not what the class is: reached
        // through year 2, the same class has it false.
        EXPECT_EQ(borne->GetChosenClass()->FlgDaspa, annee == 10);
        EXPECT_EQ(borne->Recherche().Photos.size(), 3);
        borne->PreviousFromStudent();
        borne->PreviousFromClass();
    }
}

TEST_F(RechercheBorne, MoreThanTwentyEightClassesArePagedAndNoneIsLeftOut)
{
    EcoleInventee();
    auto borne = Borne(true);
    borne->ChooseLevel(1);
    borne->YearButtonClick(3);
    // A reference to the controller's state, so the checks after each click read the new page
    // without fetching it again.
    const TEtatRecherche &r = borne->Recherche();
    ASSERT_EQ(r.Classes.size(), 30);
    EXPECT_EQ(r.ClassPage.Pages, 2);
    EXPECT_EQ(r.ClassesAffichees().size(), 28);
    EXPECT_FALSE(r.ClassPage.HautActif());
    borne->PreviousClassPage(); // nothing before the first page
    EXPECT_EQ(r.ClassPage.Page, 1);
    borne->NextClassPage();
    // ClassesAffichees gives positions in the whole list, not buttons. Page 1 covers 0 to 27,
    // which leaves 28 and 29 for page 2.
    EXPECT_EQ(r.ClassesAffichees(), (QList<int>{28, 29}));
    EXPECT_EQ(r.Classes.at(29).Caption, QStringLiteral("3X30"));
    borne->NextClassPage();
    EXPECT_EQ(r.ClassPage.Page, 2);
    // Back from a class's photos to the class page it was on.
    borne->ClassButtonClick(29);
    EXPECT_EQ(r.Photos.size(), 1);
    borne->PreviousFromStudent();
    EXPECT_EQ(r.ClassPage.Page, 2);
}

// One controller goes through all the cases, so choosing a level must also work from the photo
// page of the previous class and begin again at its first page.
TEST_F(RechercheBorne, PhotoPagesOfTwentyOne)
{
    EcoleInventee();
    auto borne = Borne(true);
    struct Cas
    {
        int annee;
        QString cle;
        QList<int> parPage; // photos of each page
    };
    // A page holds 21 photos: 20 and 21 pupils fit on one, 22 make 21 and 1, and 43 make 21, 21
    // and 1. The page buttons appear only from the second page on.
    const QList<Cas> cas = {
        {3, QStringLiteral("S3X03"), {20}},
        {3, QStringLiteral("S3X02"), {21}},
        {1, QStringLiteral("S1X'A"), {21, 1}}, // a quote in the key, and a key that starts it
        {3, QStringLiteral("S3X01"), {21, 21, 1}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.cle.toStdString());
        borne->ChooseLevel(1);
        borne->YearButtonClick(c.annee);
        borne->ClassButtonClick(RchIndexClasse(borne->Recherche(), c.cle));
        const TEtatRecherche &r = borne->Recherche();
        EXPECT_EQ(r.StudentPage.Pages, c.parPage.size());
        EXPECT_EQ(r.StudentPage.Visible(), c.parPage.size() > 1);
        QSet<int> vus;
        for (int page = 1; page <= c.parPage.size(); ++page) {
            EXPECT_EQ(r.StudentPage.Page, page);
            EXPECT_EQ(r.Photos.size(), c.parPage.at(page - 1));
            for (const TPhotoRecherche &p : r.Photos) {
                EXPECT_EQ(p.Eleve->Classe, c.cle.mid(1));
                // Even identifiers were written without a photo, so a missing picture is expected
                // for them and for no one else.
                EXPECT_EQ(p.Photo.isNull(), p.Eleve->Id % 2 == 0);
                vus.insert(p.Eleve->Id);
            }
            // Also called on the last page, where it must do nothing; the check after the loop
            // depends on this extra call.
            borne->NextStudentPage();
        }
        EXPECT_EQ(r.StudentPage.Page, c.parPage.size()); // "bas" does nothing on the last page
        int total = 0;
        for (int n : c.parPage)
            total += n;
        // The set holds distinct identifiers, so reaching the full total proves that no pupil is
        // missing and none is shown on two pages in place of another.
        EXPECT_EQ(vus.size(), total);
        if (c.parPage.size() > 1) {
            borne->PreviousStudentPage();
            EXPECT_EQ(r.StudentPage.Page, c.parPage.size() - 1);
        }
    }
}

// A pupil chosen offline is served from the cache and the journal.
TEST_F(RechercheBorne, APupilChosenOfflineIsJournaled)
{
    EcoleInventee();
    auto borne = Borne(true);
    borne->ChooseLevel(1);
    borne->YearButtonClick(2);
    borne->ClassButtonClick(RchIndexClasse(borne->Recherche(), QStringLiteral("S2A")));
    // S2A has two pupils, so index 1 is the second. Choosing him and not the first shows that the
    // index is respected.
    borne->StudentPhotoClick(1);
    ASSERT_TRUE(borne->CurrentStudent());
    // Copied before the validation, so that the comparison does not depend on who is current
    // afterwards.
    const QString matricule = borne->CurrentStudent()->Matricule;
    EXPECT_EQ(borne->ValidateSearch(), TIssueScan::Enregistre);
    // A separate journal object on the same folder: the movement must have been written to the
    // files and not just kept by the controller.
    TJournalBorne journal(folder);
    QList<TLigneMouvement> lignes;
    QString erreur;
    journal.ReadMovementLines(Clock::Today(), lignes, erreur);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().Matricule, matricule);
}

// Bad input: a class key or a staff type the cache lacks changes nothing and
// breaks nothing.
TEST_F(RechercheBorne, AClassOrStaffTypeTheCacheLacksShowsNothing)
{
    EcoleInventee();
    auto borne = Borne(true);
    borne->ChooseLevel(1);
    // Year 5 is offered on this level, but the invented school has no class in it, so the page
    // opens empty.
    borne->YearButtonClick(5); // no class of that year
    EXPECT_TRUE(borne->Recherche().Classes.isEmpty());
    // Index 0 does not exist in an empty list. The click must be ignored and the page stay where
    // it is.
    borne->ClassButtonClick(0);
    EXPECT_EQ(borne->Page(), TPageBorne::RechercheClasse);
    // No button carries 42, so the year chosen before is kept.
    borne->YearButtonClick(42);
    EXPECT_EQ(borne->GetChosenYear(), 5);
    borne->StaffTypeButtonClick(987654);
    EXPECT_EQ(borne->Page(), TPageBorne::RechercheClasse);
    // The refused type is not remembered: -1 still stands for none selected.
    EXPECT_EQ(borne->GetSelectedStaffType(), -1);
    EXPECT_FALSE(borne->CurrentStudent());
}

// ---------------------------------------------------------------- staff

TEST_F(RechercheBorne, StaffTypesWithMembersOnlyAndTheirMembers)
{
    // A type whose only member is archived gets no button.
    TPersonnelsTypes types;
    // The new type exists in the database, so its missing button can be due only to its having no
    // active member. Its identifier is read after Save, for the update that moves the archived
    // person into it.
    auto *vide = new TPersonnelType;
    vide->LIBELLE = QStringLiteral("RETRAITÉS");
    types.Add(vide);
    types.Save();
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET TYPE_PERSONNEL = %1 WHERE PERSONNEL_ID = %2")
                .arg(vide->Id)
                .arg(school.archivedStaffId));

    auto borne = Borne();
    borne->GoToSearchChoice();
    borne->ShowStaffTypePage();
    ASSERT_EQ(borne->Page(), TPageBorne::RechercheTypePersonnel);
    // The expected types come straight from the database. A NULL archive flag counts as not
    // archived, and DISTINCT gives a type once however many members it has.
    const QSet<int> attendus = RchIds(QStringLiteral(
        "SELECT DISTINCT T.PERSONNEL_TYPE_ID FROM PERSONNEL_TYPE T JOIN PERSONNEL P ON P.TYPE_PERSONNEL = "
        "T.PERSONNEL_TYPE_ID WHERE COALESCE(P.FLG_ARCHIVER, 0) = 0"));
    QSet<int> vus;
    for (const TBoutonRecherche &b : borne->Recherche().TypesPersonnel)
        vus.insert(b.Tag);
    EXPECT_EQ(vus, attendus);
    EXPECT_FALSE(vus.contains(vide->Id));
    EXPECT_FALSE(borne->StaffTypeHasMembers(vide->Id));

    for (int type : attendus) {
        SCOPED_TRACE(type);
        borne->StaffTypeButtonClick(type);
        EXPECT_EQ(borne->Page(), TPageBorne::RecherchePersonnel);
        EXPECT_EQ(borne->GetSelectedStaffType(), type);
        const QSet<int> membres =
            RchIds(QStringLiteral("SELECT PERSONNEL_ID FROM PERSONNEL WHERE TYPE_PERSONNEL = %1 AND "
                                  "COALESCE(FLG_ARCHIVER, 0) = 0")
                       .arg(type));
        // The comparison below looks at one page, which is complete only if the members fit on it.
        // The next test covers more than one page.
        ASSERT_LE(membres.size(), 21);
        EXPECT_EQ(RchPhotoIds(borne->Recherche()), membres);
        borne->PreviousFromStaff();
        EXPECT_EQ(borne->Page(), TPageBorne::RechercheTypePersonnel);
    }
}

TEST_F(RechercheBorne, StaffPagesAndAMemberChosenIsServed)
{
    // Every member of one type, so that the type fills more than a page.
    const int type = school.staffTypeIds.first();
    // This moves archived members too, so the expected set filters them out again. The other types
    // are left without members, and a single button remains.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET TYPE_PERSONNEL = %1").arg(type));
    const QSet<int> membres =
        RchIds(QStringLiteral("SELECT PERSONNEL_ID FROM PERSONNEL WHERE COALESCE(FLG_ARCHIVER, 0) = 0"));
    ASSERT_GT(membres.size(), 21);
    auto borne = Borne();
    borne->ShowStaffTypePage();
    ASSERT_EQ(borne->Recherche().TypesPersonnel.size(), 1);
    borne->StaffTypeButtonClick(type);
    const TEtatRecherche &r = borne->Recherche();
    // Adding 20 before dividing rounds up: 22 members give 42 / 21 = 2 pages and 42 still give 62
    // / 21 = 2, while 43 need 3.
    EXPECT_EQ(r.StaffPage.Pages, (membres.size() + 20) / 21);
    EXPECT_TRUE(r.StaffPage.Visible());
    QSet<int> vus;
    for (int page = 1; page <= r.StaffPage.Pages; ++page) {
        // Full pages hold 21 and the last one the remainder: with 50 members, page 3 shows 50 - 42
        // = 8.
        EXPECT_EQ(r.Photos.size(), page < r.StaffPage.Pages ? 21 : membres.size() - 21 * (page - 1));
        vus += RchPhotoIds(r);
        borne->NextStaffPage();
    }
    EXPECT_EQ(vus, membres);
    // The loop asked for one page beyond the last and was kept there, so one step back leads to
    // the last but one.
    borne->PreviousStaffPage();
    EXPECT_EQ(r.StaffPage.Page, r.StaffPage.Pages - 1);

    borne->SelectStaffPhoto(0);
    ASSERT_TRUE(borne->CurrentStaff());
    EXPECT_FALSE(borne->CurrentStudent());
    // Taken before the validation, to find the stored row afterwards.
    const int id = borne->CurrentStaff()->Id;
    EXPECT_EQ(borne->ValidateSearch(), TIssueScan::Enregistre);
    const QList<StoredMeal> rows = Stored(true, id, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    // The row belongs to a staff member, so it must name no pupil.
    EXPECT_EQ(rows.first().eleveId, 0);
}

// One failure is absorbed by the second try and leaves no message. Two failures keep the search
// page, with an empty list and the reason, yet without going offline.
TEST_F(RechercheBorne, TheStaffTypePageIsTriedTwiceThenRefused)
{
    struct Cas
    {
        int pannes;
        TPageBorne page;
        bool message;
    };
    for (const Cas &c :
         {Cas{1, TPageBorne::RechercheTypePersonnel, false}, Cas{2, TPageBorne::Recherche, true}}) {
        SCOPED_TRACE(c.pannes);
        auto borne = Borne();
        int appels = 0;
        borne->SetEtapeHook([&](TEtapeBorne etape) {
            // The counter moves only at the staff type step, because && stops at the first false
            // part. With pannes at 1 the first call throws and the second passes.
            if (etape == TEtapeBorne::TypesPersonnel && ++appels <= c.pannes)
                throw EDatabaseError(DbErrorKind::Other, QStringLiteral("lecture refusée"));
        });
        borne->GoToSearchChoice();
        borne->ShowStaffTypePage();
        // Two calls in both cases: the retry happens once, and a second failure is not followed by
        // a third try.
        EXPECT_EQ(appels, 2);
        EXPECT_EQ(borne->Page(), c.page);
        EXPECT_EQ(borne->Recherche().TypesPersonnel.isEmpty(), c.message);
        EXPECT_EQ(borne->Message(),
                  c.message ? QStringLiteral(
                                  "La liste des types de personnel n'a pas pu être lue : lecture refusée")
                            : QString());
        EXPECT_FALSE(borne->Offline());
    }
}

TEST_F(RechercheBorne, TheStaffSearchIsRefusedOffline)
{
    // An online start first, to leave the cache files the offline start needs. The refusal tested
    // is therefore that of the staff search and not of a missing cache.
    Borne();
    auto borne = Borne(true);
    borne->GoToSearchChoice();
    borne->ShowStaffTypePage();
    // The kiosk stays on the search choice, from which the pupil search can still be used offline.
    EXPECT_EQ(borne->Page(), TPageBorne::Recherche);
    EXPECT_EQ(borne->Message(),
              QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
    EXPECT_TRUE(borne->Recherche().TypesPersonnel.isEmpty());
}

} // namespace
