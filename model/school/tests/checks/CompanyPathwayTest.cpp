/*
 * Checks the company pathway, from the orientation of a study to the kept lists of evaluations,
 * then a teacher's general competences. The PVEGrid tests start from six rows of
 * EVALUATION_PVE_OBG, each tying an indicator to an orientation, an option and a year, where 456
 * covers the years 4 to 6. Rows are inserted first and the school is loaded afterwards. It hands
 * out the same list on repeated requests, so a change made directly in the tables does not show in
 * a list already handed out.
 */
#include "model/school/tests/checks/ChecksFixture.h"

#include "core/base/Exception.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/Classe_Professeurs.h"

namespace {

// Sets just the fields the tests vary; they are enough to find the orientation and, with the
// option, the grid entries.
tEtudeEleve EtudePVE(int type, const char *classe, const char *option, bool article45 = false)
{
    tEtudeEleve e;
    e.TYPE_ENSEIGNEMENT = static_cast<std::uint8_t>(type);
    e.CLASSE_CODE = QString::fromLatin1(classe);
    e.CODE_OPTION_GRP = QString::fromLatin1(option);
    e.FlgArticle45 = article45;
    return e;
}

} // namespace

TEST(CompanyPathway, OrientationOfAStudy)
{
    // Types 2 and 3 decide alone: 3 gives TQ even for a class 4 P. For type 5 the article 45 flag
    // gives ALT45; otherwise the class name decides, with TQ ahead of P, so 4 P TQ gives TQ. Types
    // 1 and 11 give an empty orientation, the latter even with the flag set.
    struct Case
    {
        int type;
        const char *classe;
        bool article45;
        const char *orientation;
    } cases[] = {
        {2, "4 G", false, "P"}, {3, "4 P", false, "TQ"},  {5, "4 P", true, "ALT45"},
        {5, "4 P", false, "P"}, {5, "4 TQ", false, "TQ"}, {5, "4 P TQ", false, "TQ"},
        {5, "4 G", false, ""},  {1, "4 P", false, ""},    {11, "P 45", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TEcole::GetOrientationPVE(EtudePVE(c.type, c.classe, "1234", c.article45)),
                  QLatin1String(c.orientation))
            << c.type << ' ' << c.classe;
}

class PVEGrid : public ChecksDb
{
protected:
    PVEGrid()
    {
        // Both criteria hang on the same list. Indicators 11 and 12 belong to the first and 21 to
        // the second, which lets a test see that the criterion filters.
        Exec(QStringLiteral("INSERT INTO UAA_CRITERE (UAA_CRITERE_ID, LISTE_UAA_ID, NUMERO, LIBELLE) VALUES "
                            "(1, 1, 1, 'Savoir'), (2, 1, 2, 'Savoir-faire')"));
        Exec(QStringLiteral("INSERT INTO INDICATEUR (INDICATEUR_ID, UAA_CRITERE_ID, NUMERO, LIBELLE) VALUES "
                            "(11, 1, '1', 'Un'), (12, 1, '2', 'Deux'), (21, 2, '1', 'Autre')"));
        // Four of the six rows are for P and option 1234. Row 1 is year 5 and row 2 year 4, so row
        // order differs from year order. Row 5 names indicator 99, which the fixture does not
        // insert. Rows 4 and 6 repeat indicator 11 for another orientation and another option.
        Exec(QStringLiteral(
            "INSERT INTO EVALUATION_PVE_OBG (EVALUATION_PVE_OBG_ID, TYPE_ETUDE, NUM_OPTION, "
            "ANNEE_ETUDE, INDICATEUR_ID) VALUES (1, 'P', '1234', 5, 12), (2, 'P', '1234', 4, 11), "
            "(3, 'P', '1234', 456, 21), (4, 'TQ', '1234', 4, 11), (5, 'P', '1234', 6, 99), "
            "(6, 'P', '9999', 4, 11)"));
        // Identifiers 1 to 6 were given by hand; entries added later start at 101.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'EVALUATION_PVE_OBG'"));
    }

    // Counts in the table, not in the lists in memory, so a change has to be saved to show here.
    int Count(const char *type, const char *option)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_OBG WHERE TYPE_ETUDE = '%1' "
                                     "AND NUM_OPTION = '%2'")
                          .arg(QLatin1String(type), QLatin1String(option)))
            .toInt();
    }
};

TEST_F(PVEGrid, IndicatorsOfACriterionForThePupilsOrientationAndOption)
{
    auto ecole = Load();
    TListeUAA *uaa = ecole->GetListeUAA();
    // The same list comes back each time, so the indicator pointers taken from it below can be
    // compared with those GetIndicateursPVE returns.
    EXPECT_EQ(ecole->GetListeUAA(), uaa);
    TUUACritere *savoir = uaa->GetCriteres()->FindById(1);
    TUUACritere *faire = uaa->GetCriteres()->FindById(2);
    ASSERT_TRUE(savoir && faire);
    TUUAsIndicateurs *ind = uaa->GetIndicateurs();
    // The pupil's own year does not filter: a study in 4 P also gets the entry of year 5. The year
    // comes back as text, 456 included.
    struct Case
    {
        tEtudeEleve etude;
        TUUACritere *critere;
        QList<QPair<QString, TUUAIndicateur *>> attendu;
    } cases[] = {
        {EtudePVE(2, "4 P", "1234"),
         savoir,
         {{QStringLiteral("4"), ind->FindById(11)}, {QStringLiteral("5"), ind->FindById(12)}}},
        {EtudePVE(2, "4 P", "1234"), faire, {{QStringLiteral("456"), ind->FindById(21)}}},
        {EtudePVE(3, "4 TQ", "1234"), savoir, {{QStringLiteral("4"), ind->FindById(11)}}},
        {EtudePVE(1, "4 P", "1234"), savoir, {}}, // no orientation
        {EtudePVE(2, "4 P", ""), savoir, {}},     // no option
    };
    for (const Case &c : cases) {
        // The leftover entry shows that the list is emptied first, even when nothing matches.
        QList<QPair<QString, TUUAIndicateur *>> liste = {{QStringLiteral("x"), nullptr}};
        ecole->GetIndicateursPVE(c.etude, c.critere, liste);
        EXPECT_EQ(liste, c.attendu) << c.etude.CLASSE_CODE.toStdString();
    }
}

TEST_F(PVEGrid, AddingAndRemovingKeepAnIndicatorOncePerOrientationAndOption)
{
    auto ecole = Load();
    TUUAsIndicateurs *ind = ecole->GetListeUAA()->GetIndicateurs();
    const tEtudeEleve tq = EtudePVE(3, "4 TQ", "1234");
    // The text 4-6 is stored as the number 456. Indicator 11 comes without a year and already has
    // a row, so it is skipped and keeps its year: one row plus two new ones makes three.
    ecole->AjouteIndicateursPVE(tq, {{QStringLiteral("5"), ind->FindById(12)},
                                     {QStringLiteral("4-6"), ind->FindById(21)},
                                     {QString(), ind->FindById(11)}}); // already there for year 4
    EXPECT_EQ(Count("TQ", "1234"), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ANNEE_ETUDE FROM EVALUATION_PVE_OBG WHERE TYPE_ETUDE = 'TQ' "
                                    "AND INDICATEUR_ID = 21"))
                  .toInt(),
              456);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ANNEE_ETUDE FROM EVALUATION_PVE_OBG WHERE TYPE_ETUDE = 'TQ' "
                                    "AND INDICATEUR_ID = 11"))
                  .toInt(),
              4);
    // Without orientation nothing is added or removed.
    ecole->AjouteIndicateursPVE(EtudePVE(1, "4 G", "1234"), {{QStringLiteral("4"), ind->FindById(12)}});
    ecole->SupprimeIndicateurPVE(EtudePVE(1, "4 G", "1234"), ind->FindById(11));
    ecole->SupprimeIndicateurPVE(tq, nullptr);
    // The fixture's six rows plus the two added: none of the three calls above changed anything,
    // the one with a null indicator included.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_OBG")).toInt(), 8);

    ecole->SupprimeIndicateurPVE(tq, ind->FindById(11));
    EXPECT_EQ(Count("TQ", "1234"), 2);
    EXPECT_EQ(Count("P", "1234"), 4); // the other orientation keeps its own
}

TEST_F(PVEGrid, TwoWorkstationsCannotAddTheSameIndicator)
{
    // Both lists are built before either saves, so b cannot know of the entry that a adds.
    TEvaluationsPVEGrilles a, b;
    auto entree = [] {
        auto *e = new TEvaluationPVEGrille;
        e->TYPE_ETUDE = QStringLiteral("ALT45");
        e->NUM_OPTION = QStringLiteral("1234");
        e->ANNEE_ETUDE = 4;
        e->INDICATEUR_ID = 12;
        return e;
    };
    ASSERT_NE(a.Add(entree()), nullptr);
    EXPECT_EQ(a.Add(entree()), nullptr); // the collection's own rule
    ASSERT_NE(b.Add(entree()), nullptr);
    a.Save();
    // b accepted the entry in memory; the duplicate comes to light only when it is written, and
    // a's row stays the only one.
    EXPECT_THROW(b.Save(), EDistributor);
    EXPECT_EQ(Count("ALT45", "1234"), 1);
}

TEST_F(PVEGrid, ClassOfAnEntryForOneYearAndForTheYearsFourToSix)
{
    // Type 3 gives TQ and type 2 gives P. The classes are in years 5, 4 and 3, so just the first
    // two lie within 4 to 6.
    AddClassCode(QStringLiteral("5 TQ"), QStringLiteral("5TQA"), 3, 5, QStringLiteral("1234"));
    AddClassCode(QStringLiteral("4 P"), QStringLiteral("4PA"), 2, 4, QStringLiteral("1234"));
    AddClassCode(QStringLiteral("3 P"), QStringLiteral("3PA"), 2, 3, QStringLiteral("9999"));
    for (const auto &[classe, grille] :
         {std::pair{"5 TQ", "5TQA"}, std::pair{"4 P", "4PA"}, std::pair{"3 P", "3PA"}}) {
        Etude e;
        e.classe = QString::fromLatin1(classe);
        e.grille = QString::fromLatin1(grille);
        AddStudy(AddPupil(QStringLiteral("Pve"), e.grille), e);
    }
    auto ecole = Load();
    // An entry of year 456 takes a class of a year from 4 to 6, so TQ finds 5 TQ; with year 4 it
    // finds nothing, as 5 TQ is the only TQ class. Option 9999 has its only class in year 3, so
    // 456 fails and 3 succeeds.
    struct Case
    {
        const char *type, *option;
        int annee;
        const char *classe, *grille; // nullptr: none fits
    } cases[] = {
        {"TQ", "1234", 456, "5 TQ", "5TQA"}, {"TQ", "1234", 5, "5 TQ", "5TQA"},
        {"TQ", "1234", 4, nullptr, nullptr}, {"P", "1234", 4, "4 P", "4PA"},
        {"P", "1234", 456, "4 P", "4PA"},    {"P", "9999", 456, nullptr, nullptr},
        {"P", "9999", 3, "3 P", "3PA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(c.type), QLatin1String(c.option))
                         .arg(c.annee)
                         .toStdString());
        TEvaluationPVEGrille entree;
        entree.TYPE_ETUDE = QLatin1String(c.type);
        entree.NUM_OPTION = QLatin1String(c.option);
        entree.ANNEE_ETUDE = c.annee;
        // Both strings start with a marker, because a failed search must leave them as they were.
        QString classe = QStringLiteral("avant"), grille = QStringLiteral("avant");
        EXPECT_EQ(ecole->GetClasseGrillePVE(&entree, classe, grille), c.classe != nullptr);
        EXPECT_EQ(classe, c.classe ? QLatin1String(c.classe) : QLatin1String("avant"));
        EXPECT_EQ(grille, c.grille ? QLatin1String(c.grille) : QLatin1String("avant"));
    }
}

TEST_F(PVEGrid, TheUploadsCopyIsTakenOnceAndLaterEditsLeaveIt)
{
    AddClassCode(QStringLiteral("4 P"), QStringLiteral("4PA"), 2, 4, QStringLiteral("1234"));
    Etude e;
    e.classe = QStringLiteral("4 P");
    e.grille = QStringLiteral("4PA");
    AddStudy(AddPupil(QStringLiteral("Pve"), e.grille), e);
    auto ecole = Load();
    const TInstantanePVE copie = InstantanePVE(*ecole);

    const QList<TIndicateurPVECopie> indicateurs = {
        {11, 1, QStringLiteral("1"), QStringLiteral("Un"), false},
        {12, 1, QStringLiteral("2"), QStringLiteral("Deux"), false},
        {21, 2, QStringLiteral("1"), QStringLiteral("Autre"), false},
    };
    const QString p = QStringLiteral("P"), tq = QStringLiteral("TQ"), o = QStringLiteral("1234");
    const QString classe = QStringLiteral("4 P"), grille = QStringLiteral("4PA");
    // Each line carries the entry, whether a class fits, and that class and grid. With 4 P as the
    // only class, rows 2 and 3 fit, by year 4 and by 456. Row 5 stays in the copy although its
    // indicator 99 is not among those copied.
    const QList<TGrillePVECopie> lignes = {
        {1, p, o, 5, 12, false, {}, {}},          {2, p, o, 4, 11, true, classe, grille},
        {3, p, o, 456, 21, true, classe, grille}, {4, tq, o, 4, 11, false, {}, {}},
        {5, p, o, 6, 99, false, {}, {}},          {6, p, QStringLiteral("9999"), 4, 11, false, {}, {}},
    };
    EXPECT_EQ(copie.Indicateurs, indicateurs);
    EXPECT_EQ(copie.Grille, lignes);

    // The windows change the live lists afterwards.
    TListeUAA *uaa = ecole->GetListeUAA();
    uaa->GetIndicateurs()->FindById(11)->LIBELLE = QStringLiteral("Changé");
    uaa->AjouteIndicateur(uaa->GetCriteres()->FindById(2), QStringLiteral("Nouveau"), nullptr);
    ecole->SupprimeIndicateurPVE(EtudePVE(2, "4 P", "1234"), uaa->GetIndicateurs()->FindById(11));
    EXPECT_EQ(copie.Indicateurs, indicateurs);
    EXPECT_EQ(copie.Grille, lignes);

    // A second copy proves that the edits did take effect: four indicators instead of three, five
    // grid entries instead of six.
    const TInstantanePVE apres = InstantanePVE(*ecole);
    EXPECT_EQ(apres.Indicateurs.size(), 4);
    EXPECT_EQ(apres.Indicateurs.value(0).LIBELLE, QStringLiteral("Changé"));
    EXPECT_EQ(apres.Grille.size(), 5);
}

TEST_F(PVEGrid, ThePupilsAndTheYearsCompanyPathwayListsAreKept)
{
    AddClassCode(QStringLiteral("4 P"), QStringLiteral("4PA"), 2, 4, QStringLiteral("1234"));
    Etude e;
    e.classe = QStringLiteral("4 P");
    e.grille = QStringLiteral("4PA");
    const int id = AddPupil(QStringLiteral("Pve"), e.grille);
    AddStudy(id, e);
    // Puts the global back on any exit, also when an ASSERT returns early. It must be declared
    // before the assignment below, because it notes the value when it is constructed.
    struct SynchPve
    {
        TDateTime avant = GlobalParams.SYNCH_PVE;
        ~SynchPve() { GlobalParams.SYNCH_PVE = avant; }
    } garde;
    GlobalParams.SYNCH_PVE = TDateTime::EncodeDateTime(2026, 5, 12, 10, 0, 0, 0);
    // Writes through a list of its own, so the lists kept by the school loaded below are not told.
    // The first call creates the pupil's one evaluation; the later call finds it and changes only
    // its date.
    auto dateEcole = [id](TDateTime date) {
        TEvaluationsPVEEleve evaluations(id);
        TEvaluationPVEEleve *e = evaluations.Count() ? evaluations.GetItem(0) : nullptr;
        if (!e) {
            e = evaluations.Add(new TEvaluationPVEEleve);
            e->TYPE_ETUDE = QStringLiteral("P");
            e->NUM_OPTION = QStringLiteral("1234");
            e->ANNEE_SCOLAIRE = kYear;
            e->PERIODE = 1;
            e->INDICATEUR_ID = 11;
        }
        e->DATE_MODIF_ECOLE = date;
        // A stored entry is marked as modified so that Save writes it; a new one keeps its state
        // so that it is inserted.
        e->State = e->Id > 0 ? osModified : e->State;
        evaluations.Save();
    };
    // Eight o'clock is before the synchronisation mark of ten, yet the evaluation counts as
    // modified below: the day is compared, not the hour. Late evening of the previous day, used
    // further down, no longer counts.
    dateEcole(TDateTime::EncodeDateTime(2026, 5, 12, 8, 0, 0, 0));
    auto ecole = Load();
    TEleve *eleve = ecole->GetEleveById(id);
    ASSERT_NE(eleve, nullptr);
    EXPECT_EQ(eleve->GetUAAs(), eleve->GetUAAs());
    // The pupil's object refers to the school's own list and does not hold a copy.
    EXPECT_EQ(eleve->GetUAAs()->ListeUAA, ecole->GetListeUAA());
    EXPECT_EQ(eleve->GetUAAs()->EleveId, id);
    ASSERT_EQ(eleve->GetEvaluationsPVE()->Count(), 1);
    EXPECT_EQ(eleve->GetEvaluationsPVE(), eleve->GetEvaluationsPVE());
    EXPECT_EQ(ecole->GetResultatsPVE()->AnneeScolaire, kYear);
    EXPECT_EQ(ecole->GetResultatsPVE(), ecole->GetResultatsPVE());

    TAllEvaluationsPVEEleveByDateModif *modifiees = ecole->GetEvaluationsPVEModifiees();
    EXPECT_EQ(modifiees->Count(), 1);
    EXPECT_EQ(ecole->GetEvaluationsPVEModifiees(), modifiees);
    dateEcole(TDateTime::EncodeDateTime(2026, 5, 11, 23, 0, 0, 0));
    EXPECT_EQ(ecole->GetEvaluationsPVEModifiees()->Count(), 1); // kept until released
    // After the release the next request reads the table again and finds the older date. The list
    // is asked for anew here, not reached through modifiees.
    ecole->ReleaseEvaluationsPVEModifiees();
    EXPECT_EQ(ecole->GetEvaluationsPVEModifiees()->Count(), 0);
}

// ---------------------------------------------------------------- a teacher's general competences

TEST_F(ChecksDb, ATeachersCompetencesAreKeptPerSubjectAndReplacedForAnother)
{
    const int prof = TeacherId();
    const int autre = school.teacherIds.at(1);
    const int a = SubjectId(Mathematique), b = SubjectId(Morale);
    // Each arg call fills the lowest marker left, everywhere it occurs, so the calls must follow
    // the order %1 to %4. Row 4 has the same subject but another teacher and must not turn up in
    // the lists below.
    Exec(QStringLiteral(
             "INSERT INTO COMPETENCE_GENERALE (COMPETENCE_GENERALE_ID, MATIERE_ID, PROFESSEUR_ID, LIBELLE) "
             "VALUES (1, %1, %3, 'Lire'), (2, %1, %3, 'Calculer'), (3, %2, %3, 'Argumenter'), "
             "(4, %1, %4, 'Autre professeur')")
             .arg(a)
             .arg(b)
             .arg(prof)
             .arg(autre));
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'COMPETENCE_GENERALE'"));
    auto ecole = Load();
    TProfesseur *p = ecole->GetProfesseurs()->FindById(prof);
    ASSERT_NE(p, nullptr);
    // Sorted, so the comparisons do not depend on reading order. The sort goes by character code,
    // which puts Écrire after Lire.
    auto libelles = [](const TCompetencesProfesseurMatiere *l) {
        QStringList n;
        for (int i = 0; i < l->Items.size(); ++i)
            n << l->GetItem(i)->LIBELLE;
        n.sort();
        return n;
    };
    TCompetencesProfesseurMatiere *maths = p->GetCompetencesMatiere(a);
    EXPECT_EQ(maths->MatiereId, a);
    EXPECT_EQ(libelles(maths), (QStringList{QStringLiteral("Calculer"), QStringLiteral("Lire")}));
    EXPECT_EQ(p->GetCompetencesMatiere(a), maths);

    // Written in the kept list, read again by the next teacher of the same subject.
    auto *c = new TCompetenceGenerale;
    c->MATIERE_ID = a;
    c->PROFESSEUR_ID = prof;
    c->LIBELLE = QStringLiteral("Écrire");
    maths->Add(c);
    // Saved before the other subject is requested, so the new label is in the table when the list
    // for a is next read.
    maths->Save();

    // maths is not used past this request: the list for a is asked for again below, and must then
    // hold three labels.
    TCompetencesProfesseurMatiere *morale = p->GetCompetencesMatiere(b);
    EXPECT_EQ(morale->MatiereId, b);
    EXPECT_EQ(libelles(morale), QStringList{QStringLiteral("Argumenter")});
    EXPECT_EQ(libelles(p->GetCompetencesMatiere(a)),
              (QStringList{QStringLiteral("Calculer"), QStringLiteral("Lire"), QStringLiteral("Écrire")}));
}
