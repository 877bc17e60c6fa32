/*
 * Exercises the assignment of report card models to class grids, from the ticks on screen to the
 * rows written and the exchanges with the platform. The choices collect in
 * TAttributionBulletinsEtat, and TermineAttribution then carries out one route on them. The tests
 * compare its result, the tables and the calls logged by a test platform, whose answers are set
 * before the route runs. Ouvre reads the year from the database, so rows the route should know
 * about are inserted before it.
 */
#include "gradeentry/AttributionBulletins.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "gradeentry/tests/AttributionFixture.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"

#include <gtest/gtest.h>

using namespace AttributionFixture;

namespace {

// Holds the platform's answers and the log of what it was asked. It belongs to the fixture and not
// to SynchroAttrib, so the log goes on when the factory makes another instance. The defaults
// describe a platform where everything succeeds.
struct PlateformeAttrib
{
    int verifie = 0;
    bool cotes = true;
    bool tout = true;
    // Kept in call order. The entries of the two exchanges also carry the number of definitions
    // stored at that moment, which places them before or after the writing.
    QStringList appels;
};

// Answers from PlateformeAttrib without any network. The methods the tests follow leave an entry
// in the log; the others just return false or 0.
class SynchroAttrib : public TSynchronisationPlateforme
{
public:
    explicit SynchroAttrib(PlateformeAttrib &s) : m_s(s) {}
    void InitParam(TEcole *ecole, int mode) override
    {
        // A missing year is logged as 0 instead of being followed.
        m_s.appels << QStringLiteral("InitParam %1 %2").arg(ecole ? ecole->AnneeScolaire : 0).arg(mode);
    }
    int VerifiePlateforme(QString &) override
    {
        m_s.appels << QStringLiteral("VerifiePlateforme");
        return m_s.verifie;
    }
    bool RecupereNouvellesCotes() override
    {
        // What the platform brought in is already there when the route
        // writes: the count of definitions at that moment.
        m_s.appels << QStringLiteral("RecupereNouvellesCotes %1")
                          .arg(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")));
        return m_s.cotes;
    }
    int GetAnneeScolairePlateforme() override { return 0; }
    bool EnvoieParents(const TParent *, bool) override { return false; }
    bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override { return false; }
    bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override
    {
        return false;
    }
    bool SynchroniseTout(const std::function<void(int, int)> &progression) override
    {
        // The count shows what was already stored when the full exchange began: "SynchroniseTout
        // 1" means that the definition had been written by then.
        m_s.appels << QStringLiteral("SynchroniseTout %1")
                          .arg(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")));
        // The callback may be empty, and calling an empty std::function would throw.
        if (progression)
            progression(1, 1);
        return m_s.tout;
    }

private:
    // Refers to the fixture's record, so no instance may be used once the fixture is gone.
    PlateformeAttrib &m_s;
};

// Joins the school of AttributionEcole, the test platform and the state under test. The platform
// settings and the factory are global, so the destructor has to undo both.
class AttributionBulletins : public ::testing::Test, public AttributionEcole
{
protected:
    AttributionBulletins()
    {
        GlobalParams.WEB_URL = QStringLiteral("https://lumeval.invalid");
        GlobalParams.WEB_VERS = 1;
        // The factory captures this. It must be removed before the fixture goes, or a later test
        // could reach a dead plateforme.
        InstallSynchronisationPlateforme([this] { return std::make_unique<SynchroAttrib>(plateforme); });
    }
    ~AttributionBulletins() override
    {
        // The state is closed first, while the platform it may call and the school it was read
        // from still exist.
        etat.Ferme();
        InstallSynchronisationPlateforme({});
        GlobalParams.WEB_URL.clear();
        GlobalParams.WEB_VERS = 0;
    }

    // Can be called again within a test, to read the rows anew after they were changed.
    void Ouvre(bool fondamental = false)
    {
        etat.Ouvre(nullptr, school.year, fondamental);
        // A fatal assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(etat.Ecole);
    }

    // The pair holds the class code and the grid code. The class is looked up in the year that is
    // open now, so tests ask again after each Ouvre instead of keeping the pointer.
    TClasse *Classe(const QPair<QString, QString> &g)
    {
        TClasse *c = etat.Ecole->GetClasseByGrille(g.first, g.second);
        EXPECT_TRUE(c) << g.first.toStdString();
        return c;
    }

    static int Compte(const char *table)
    {
        // The table name is joined to the text because a bound parameter cannot stand for a table.
        return CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    }

    // Counts the cards through the definition they hang on. A card the same pupil has under
    // another grid's definition is not included.
    int CartesDefinition(const QPair<QString, QString> &g)
    {
        return CompteAttrib(
            QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE E JOIN BULLETIN_CLASSE D ON "
                           "D.BULLETINCLASSEID = E.BULLETINCLASSEID WHERE D.CODEETUDE = :sClasse AND "
                           "D.CODEGRILLE = :sGrille"),
            {{"sClasse", g.first}, {"sGrille", g.second}});
    }

    PlateformeAttrib plateforme;
    TAttributionBulletinsEtat etat;
};

QStringList Libelles(const QList<TModeleBulletin *> &modeles)
{
    QStringList l;
    for (const TModeleBulletin *m : modeles)
        l << m->LIBELLE;
    return l;
}

} // namespace

TEST_F(AttributionBulletins, ListsFollowThePrimarySchoolMode)
{
    for (const bool fondamental : {false, true}) {
        SCOPED_TRACE(fondamental ? std::string("primaire") : std::string("normal"));
        Ouvre(fondamental);
        const QList<TClasse *> toutes = ClassesAvecGrille(*etat.Ecole, false);
        const QList<TClasse *> offertes = ClassesAvecGrille(*etat.Ecole, fondamental);
        ASSERT_FALSE(toutes.isEmpty());
        int primaires = 0;
        for (const TClasse *c : toutes)
            primaires += c->IsFondamental() ? 1 : 0;
        // These two checks guard the test itself: with no primary class, or with nothing else, the
        // filter would have no visible effect.
        ASSERT_GT(primaires, 0);
        ASSERT_LT(primaires, toutes.size());
        // In primary mode just the primary classes are offered; in normal mode the list is
        // complete, primary classes included.
        EXPECT_EQ(offertes.size(), fondamental ? primaires : toutes.size());
        for (const TClasse *c : offertes)
            EXPECT_TRUE(!fondamental || c->IsFondamental()) << TexteGrille(c).toStdString();
        EXPECT_EQ(TexteGrille(toutes.first()),
                  toutes.first()->ClasseCode + QLatin1Char(' ') + toutes.first()->GrilleCode);

        // One model is left out in both modes, one is offered in both, and "Trois périodes"
        // disappears in primary mode.
        const QStringList modeles = Libelles(ModelesProposes(*etat.Modeles, fondamental));
        EXPECT_FALSE(modeles.contains(QStringLiteral("Ancien modèle")));
        EXPECT_TRUE(modeles.contains(QStringLiteral("Primaire")));
        EXPECT_EQ(modeles.contains(QStringLiteral("Trois périodes")), !fondamental);
    }
}

TEST_F(AttributionBulletins, PreviewValuesByVariableName)
{
    // The names are matched by a part of them: COLBCK is recognised in the middle of "xCOLBCKy".
    // The last rows show names that give an empty text, among them "eval" and "MYCHK", which
    // differ in case from names accepted above.
    const struct
    {
        const char *variable;
        const char *valeur;
    } cas[] = {{"EvalMath", "0"},
               {"EI2", "0"},
               {"CPU_TOTAL", "0"},
               {"Mychk3", "0"},
               {"xCOLBCKy", "14282722"},
               {"COLFNT1", "14282722"},
               {"NOM_ELEVE", ""},
               {"eval", ""},
               {"MYCHK", ""}};
    for (const auto &c : cas)
        EXPECT_EQ(ValeurApercu(QString::fromLatin1(c.variable)), QString::fromLatin1(c.valeur)) << c.variable;
}

TEST_F(AttributionBulletins, AGridTickedTwiceMakesOneDefinitionAndAnAssignedGridKeepsItsOwn)
{
    const auto g1 = Grille(QStringLiteral("1G"));
    const auto g2 = Grille(QStringLiteral("2G"));
    // Stored before the year is opened, so 2G counts as assigned from the start while 1G has no
    // definition.
    InsereDefinitionAttrib(810001, g2.first, g2.second, kModeleQuatre, school.year);
    Ouvre();
    EXPECT_EQ(CocheGrilleAjout(etat, Classe(g1)), nullptr) << "sans modèle choisi";
    ChoisitModele(etat, etat.Modeles->FindById(kModeleTrois));
    TClasseBulletin *d = CocheGrilleAjout(etat, Classe(g1));
    ASSERT_TRUE(d);
    // The second tick returns the same object, and the list still holds it once.
    EXPECT_EQ(CocheGrilleAjout(etat, Classe(g1)), d);
    EXPECT_EQ(etat.DefinitionsARemplir, QList<TClasseBulletin *>{d});
    EXPECT_EQ(d->Modele->Id, kModeleTrois);
    // The periods are made from the model at the moment of the tick, before anything is saved.
    ASSERT_EQ(d->GetPeriodes()->Count(), 3);
    EXPECT_EQ(d->GetPeriodes()->GetItem(2)->TypeCoteMatiere, 2) << "période de type 7";
    EXPECT_EQ(d->GetPeriodes()->GetItem(0)->TypeCoteMatiere, 1);

    // Back on the start page the new definition goes: none is saved
    // without cards, and the grid can be ticked again.
    OublieDefinitionsARemplir(etat);
    EXPECT_TRUE(etat.DefinitionsARemplir.isEmpty());
    EXPECT_EQ(DefinitionDe(etat, Classe(g1)), nullptr);
    // With the list emptied, saving has nothing to write: the one row counted below is the
    // definition inserted for 2G.
    EnregistreAjoutModele(etat);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")), 1);
    d = CocheGrilleAjout(etat, Classe(g1));
    ASSERT_TRUE(d);
    EXPECT_EQ(etat.DefinitionsARemplir, QList<TClasseBulletin *>{d});

    TClasseBulletin *existante = CocheGrilleAjout(etat, Classe(g2));
    ASSERT_TRUE(existante);
    // The stored definition comes back with its own four-period model. The model chosen on screen
    // is not applied to it, and it does not join the definitions to fill, which still number one.
    EXPECT_EQ(existante->Id, 810001);
    EXPECT_EQ(existante->Modele->Id, kModeleQuatre);
    EXPECT_EQ(etat.DefinitionsARemplir.size(), 1);
    EXPECT_EQ(LibelleModeleAttribue(etat, Classe(g2)), QStringLiteral("Quatre périodes"));
}

TEST_F(AttributionBulletins, ReplacementChoicesNeedAModelWithTheSameNumberOfPeriods)
{
    const auto g1 = Grille(QStringLiteral("1G"));
    const auto g2 = Grille(QStringLiteral("2G"));
    const auto g3 = Grille(QStringLiteral("3G"));
    InsereDefinitionAttrib(810001, g1.first, g1.second, kModeleTrois, school.year);
    InsereDefinitionAttrib(810002, g2.first, g2.second, kModeleQuatre, school.year);
    Ouvre();
    QString message;
    // With no model chosen there is nothing to compare the periods with, so the tick is refused
    // and the reason is put in message.
    EXPECT_FALSE(CocheGrilleRemplacement(etat, Classe(g1), message));
    EXPECT_EQ(message, QStringLiteral("Veuillez sélectionner un modèle de bulletin"));

    ChoisitModele(etat, etat.Modeles->FindById(kModeleTroisBis));
    EXPECT_TRUE(CocheGrilleRemplacement(etat, Classe(g1), message));
    // The text of the earlier refusal must be gone after a success, since the same variable is
    // passed each time.
    EXPECT_TRUE(message.isEmpty());
    // 2G's definition has a four-period model and the chosen one has three. 1G passed just above
    // because both of its models have three.
    EXPECT_FALSE(CocheGrilleRemplacement(etat, Classe(g2), message));
    EXPECT_EQ(message,
              QStringLiteral("Le nombre de période de l'ancien modèle de bulletin est différent de celui du "
                             "nouveau modèle.\r\nCe cas particulier doit être géré par le support technique "
                             "d'Quio."));
    EXPECT_TRUE(CocheGrilleRemplacement(etat, Classe(g3), message)) << "sans définition: rien à remplacer";
    // The list holds 1G's definition alone: 2G was refused, and 3G was accepted with nothing to
    // replace.
    ASSERT_EQ(etat.DefinitionsARemplacer.size(), 1);
    EXPECT_EQ(etat.DefinitionsARemplacer.first()->Id, 810001);

    // The return value tells whether the choice changed. A new model clears the list, because its
    // entries were accepted for the earlier one.
    EXPECT_FALSE(ChoisitModele(etat, etat.ModeleChoisi)) << "le même modèle garde les choix";
    EXPECT_EQ(etat.DefinitionsARemplacer.size(), 1);
    EXPECT_TRUE(ChoisitModele(etat, etat.Modeles->FindById(kModeleTrois)));
    EXPECT_TRUE(etat.DefinitionsARemplacer.isEmpty());
}

TEST_F(AttributionBulletins, PeriodRowsShowTBAndEveryCellIsCheckedBeforeAnyCopy)
{
    Ouvre();
    TModeleBulletin *modele = etat.Modeles->FindById(kModeleTrois);
    ChoisitModele(etat, modele);
    const QList<TLignePeriode> lignes = LignesPeriodesModele(modele);
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes[0].Debut, QStringLiteral("1/9/%1").arg(school.year));
    // The maximum is shown as text in the same form as it is typed, so rows from
    // LignesPeriodesModele can go back into AppliquePeriodesModele unchanged.
    EXPECT_EQ(lignes[0].CoteMatiere, QStringLiteral("20"));
    EXPECT_EQ(lignes[0].CoteDiscipline, QStringLiteral("10"));
    EXPECT_TRUE(lignes[0].DisciplineSaisie);
    // A cell can hold a number, "TB" or nothing. The flags on the row tell a typed maximum from
    // "TB", and the third row has no discipline mark at all.
    EXPECT_EQ(lignes[1].CoteDiscipline, QStringLiteral("TB"));
    EXPECT_TRUE(lignes[1].DisciplineTB);
    EXPECT_EQ(lignes[2].CoteMatiere, QStringLiteral("TB"));
    EXPECT_EQ(lignes[2].CoteDiscipline, QString());

    // Each case spoils one cell and names the message expected for it. "31/02/2024" has the form
    // of a date but no such day exists. "1/8/2024" is a real date and is refused because it comes
    // before the period's start. "12,5" fails because a maximum must be a whole number.
    const struct
    {
        int ligne;
        // A pointer to member chooses the cell, so one loop covers both dates and maxima.
        QString TLignePeriode::*cellule;
        const char *texte;
        const char *refus;
    } refus[] = {
        {1, &TLignePeriode::Debut, "31/02/2024",
         "Période « Pâques » : la date de début « 31/02/2024 » n'est pas une "
         "date (j/m/aaaa)."},
        {0, &TLignePeriode::Fin, "demain",
         "Période « Noël » : la date de fin « demain » n'est pas une date (j/m/aaaa)."},
        {0, &TLignePeriode::Fin, "1/8/2024",
         "Période « Noël » : la date de début est postérieure à la date de fin."},
        {1, &TLignePeriode::CoteMatiere, "12,5",
         "Période « Pâques » : la cote maximale de la matière « 12,5 » doit être "
         "un nombre entier positif."},
        {0, &TLignePeriode::CoteDiscipline, "-4",
         "Période « Noël » : la cote maximale de la discipline « -4 » doit "
         "être un nombre entier positif."},
    };
    for (const auto &r : refus) {
        SCOPED_TRACE(std::string(r.texte));
        // Starts from the untouched rows on each pass, so one case's bad cell does not reach the
        // next.
        QList<TLignePeriode> saisies = lignes;
        // A good change before the bad cell: it must not be copied either.
        saisies[2].Debut = QStringLiteral("2/3/%1").arg(school.year + 1);
        saisies[r.ligne].*r.cellule = QString::fromUtf8(r.texte);
        QString texte;
        EXPECT_FALSE(AppliquePeriodesModele(etat, modele, saisies, texte));
        EXPECT_EQ(texte, QString::fromUtf8(r.refus));
        // Read again from the model, not from the typed rows: the good change in the third row
        // must not have got through. The models must not be marked as modified either.
        EXPECT_EQ(LignesPeriodesModele(modele)[2].Debut, lignes[2].Debut);
        EXPECT_FALSE(etat.Modeles->IsModified());
    }

    QList<TLignePeriode> bonnes = lignes;
    bonnes[0].CoteMatiere = QStringLiteral("25");
    bonnes[1].CoteDiscipline = QStringLiteral("99"); // "TB": not read back
    bonnes[2].Fin = QStringLiteral("30/6/%1").arg(school.year + 1);
    QString texte;
    // The 99 in a "TB" cell is neither refused nor kept: the entry is accepted, and the row shows
    // "TB" again afterwards.
    ASSERT_TRUE(AppliquePeriodesModele(etat, modele, bonnes, texte)) << texte.toStdString();
    const QList<TLignePeriode> apres = LignesPeriodesModele(modele);
    EXPECT_EQ(apres[0].CoteMatiere, QStringLiteral("25"));
    EXPECT_EQ(apres[1].CoteDiscipline, QStringLiteral("TB"));
    EXPECT_EQ(apres[2].Fin, QStringLiteral("30/6/%1").arg(school.year + 1));
    EXPECT_TRUE(etat.Modeles->IsModified());
}

TEST_F(AttributionBulletins, AFailedGradeExchangeWritesNothing)
{
    // Makes RecupereNouvellesCotes fail. That exchange comes before the writing, so its failure
    // can still stop the route with nothing stored.
    plateforme.cotes = false;
    const auto g = Grille(QStringLiteral("1G"));
    Ouvre();
    ChoisitModele(etat, etat.Modeles->FindById(kModeleTrois));
    CocheGrilleAjout(etat, Classe(g));
    const TResultatAttribution r = TermineAttribution(etat, TRouteAttribution::AjoutModele);
    // Reported through the result and not by an exception, so the caller has to look at this flag.
    EXPECT_TRUE(r.EchangeEchoue);
    EXPECT_TRUE(r.Message().contains(QStringLiteral("rien n'a été enregistré")));
    EXPECT_EQ(Compte("BULLETIN_CLASSE"), 0);
    EXPECT_EQ(Compte("BULLETIN_ELEVE"), 0);
    // The log entries carry a count after the name, so the joined text is searched for the name
    // alone.
    EXPECT_FALSE(plateforme.appels.join(QLatin1Char(' ')).contains(QStringLiteral("SynchroniseTout")));
}

TEST_F(AttributionBulletins, PlatformExchangesDependOnItsYearAndOnThePrimarySchoolMode)
{
    // The counts in the first case give the order: 0 definitions when the new grades are fetched,
    // 1 when the full exchange runs, so the writing lies between them. Each exchange is preceded
    // by its own InitParam. The other two cases expect no call at all.
    const struct
    {
        const char *nom;
        bool fondamental;
        int verifie;
        QStringList appels; // after the opening's
    } cas[] = {
        {"plateforme à jour",
         false,
         0,
         {QStringLiteral("InitParam %1 1"), QStringLiteral("RecupereNouvellesCotes 0"),
          QStringLiteral("InitParam %1 1"), QStringLiteral("SynchroniseTout 1")}},
        {"plateforme dans une autre année", false, 1, {}},
        {"mode primaire", true, 0, {}},
    };
    const auto p = Grille(QStringLiteral("P1"));
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Rows that refer to others go first: a card's lines and periods before the card, and the
        // cards and definition periods before the definition.
        ExecAttrib(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE"));
        ExecAttrib(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE"));
        ExecAttrib(QStringLiteral("DELETE FROM BULLETIN_ELEVE"));
        ExecAttrib(QStringLiteral("DELETE FROM BULLETIN_CLASSE_PERIODE"));
        ExecAttrib(QStringLiteral("DELETE FROM BULLETIN_CLASSE"));
        plateforme.appels.clear();
        // Set before Ouvre, so that it also holds for anything asked while the year is being
        // opened.
        plateforme.verifie = c.verifie;
        Ouvre(c.fondamental);
        const int reponse = VerifiePlateformeAttribution(etat);
        // In primary mode the answer is -1 although the test platform is set to answer 0.
        EXPECT_EQ(reponse, c.fondamental ? -1 : c.verifie);
        EXPECT_EQ(etat.PlateformeAutreAnnee, c.verifie == 1 && !c.fondamental);
        // Drops what the opening and the check logged, so that the comparison below covers the
        // route alone.
        plateforme.appels.clear();
        ChoisitModele(etat, etat.Modeles->FindById(kModelePrimaire));
        ASSERT_TRUE(CocheGrilleAjout(etat, Classe(p)));
        const TResultatAttribution r = TermineAttribution(etat, TRouteAttribution::AjoutModele);
        QStringList attendus;
        // Entries without a %1 are taken as they are: arg() would find no place for the year and
        // print a warning.
        for (const QString &a : c.appels)
            attendus << (a.contains(QLatin1String("%1")) ? a.arg(school.year) : a);
        EXPECT_EQ(plateforme.appels, attendus);
        EXPECT_FALSE(r.EchangeEchoue);
        EXPECT_EQ(Compte("BULLETIN_CLASSE"), 1) << "écrit localement";
        // The local result is the same in the three cases, with or without a platform: one
        // definition and one card for each pupil of the grid.
        EXPECT_EQ(CartesDefinition(p), int(ElevesGrille(p).size()));
    }
}

TEST_F(AttributionBulletins, NewCardsGetPeriodsLinesAndAnEarlierCardsValues)
{
    const auto g = Grille(QStringLiteral("1G"));
    const QList<int> eleves = ElevesGrille(g);
    // The first pupil gets an earlier card; the second has none and shows that nothing is carried
    // over to him.
    ASSERT_GE(eleves.size(), 2);
    // The first pupil had a card of the year under another definition, with
    // the same subjects (a class change).
    const QString autreGrille = QStringLiteral("ANCIENNE");
    // Copies the grid's class subjects to another grid code. MATIEREID stays the same while
    // MATIERESCLASSEID is shifted by 700000, so the subjects agree although the class subject ids
    // differ.
    ExecAttrib(
        QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
            "MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) SELECT MATIERESCLASSEID + 700000, "
            "CODEETUDE, :sAutre, ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE FROM "
            "MATIERES_CLASSES WHERE CODEETUDE = :sClasse AND CODEGRILLE = :sGrille AND ANNEESCOLAIRE = "
            ":iAnnee"),
        {{"sAutre", autreGrille}, {"sClasse", g.first}, {"sGrille", g.second}, {"iAnnee", school.year}});
    InsereDefinitionAttrib(820001, g.first, autreGrille, kModeleTrois, school.year);
    // The earlier card has two periods, while the new definition will have three; its marks are
    // 17.
    InsereCarteAttrib(830001, eleves.first(), 820001, school.year, g.first, autreGrille, 2,
                      QStringLiteral("17"));
    const int cours =
        CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES WHERE CODEETUDE = :sClasse AND "
                                    "CODEGRILLE = :sGrille AND ANNEESCOLAIRE = :iAnnee"),
                     {{"sClasse", g.first}, {"sGrille", g.second}, {"iAnnee", school.year}});
    ASSERT_GT(cours, 0);

    Ouvre();
    ChoisitModele(etat, etat.Modeles->FindById(kModeleTrois));
    TClasseBulletin *d = CocheGrilleAjout(etat, Classe(g));
    ASSERT_TRUE(d);
    // -1 would show that a callback never ran.
    int premiere = -1, seconde = -1;
    TProgressionAttribution progression;
    // The last position reported is kept: the first callback counts the definitions, here one, and
    // the second the pupils.
    progression.Premiere = [&](int p, int) { premiere = p; };
    progression.Seconde = [&](int p, int) { seconde = p; };
    EnregistreAjoutModele(etat, progression);
    EXPECT_EQ(premiere, 1);
    EXPECT_EQ(seconde, int(eleves.size()));
    // The saved definition leaves the list, so a second save would not fill it again.
    EXPECT_TRUE(etat.DefinitionsARemplir.isEmpty());

    // The id is given during the save, so it has to be looked up by class and grid.
    const int definition =
        CompteAttrib(QStringLiteral("SELECT BULLETINCLASSEID FROM BULLETIN_CLASSE WHERE CODEETUDE = "
                                    ":sClasse AND CODEGRILLE = :sGrille"),
                     {{"sClasse", g.first}, {"sGrille", g.second}});
    EXPECT_EQ(CompteAttrib(QStringLiteral(
                               "SELECT COUNT(*) FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = :iId"),
                           {{"iId", definition}}),
              3);
    EXPECT_EQ(CartesDefinition(g), int(eleves.size()));
    EXPECT_EQ(
        CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE P JOIN BULLETIN_ELEVE E ON "
                                    "E.BULLETINID = P.BULLETINID WHERE E.BULLETINCLASSEID = :iId"),
                     {{"iId", definition}}),
        3 * int(eleves.size()));
    // One line for each period, class subject and pupil: with 10 class subjects and 4 pupils, 3 *
    // 10 * 4 = 120.
    EXPECT_EQ(
        CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE L JOIN BULLETIN_ELEVE E ON "
                                    "E.BULLETINID = L.BULLETINID WHERE E.BULLETINCLASSEID = :iId"),
                     {{"iId", definition}}),
        3 * cours * int(eleves.size()));
    const QString sqlCotes =
        QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE L JOIN BULLETIN_ELEVE E ON "
                       "E.BULLETINID = L.BULLETINID WHERE E.BULLETINCLASSEID = :iId AND E.ELEVEID = "
                       ":iEleve AND L.COTE = '17' AND L.PERIODE_NUM = :iNum");
    // In period 1 the earlier mark is found in every class subject of the first pupil's new card.
    EXPECT_EQ(CompteAttrib(sqlCotes, {{"iId", definition}, {"iEleve", eleves.first()}, {"iNum", 1}}), cours);
    EXPECT_EQ(CompteAttrib(sqlCotes, {{"iId", definition}, {"iEleve", eleves.first()}, {"iNum", 3}}), 0)
        << "l'ancienne carte n'avait que deux périodes";
    EXPECT_EQ(CompteAttrib(sqlCotes, {{"iId", definition}, {"iEleve", eleves.at(1)}, {"iNum", 1}}), 0);
}

TEST_F(AttributionBulletins, AssigningIsOneTransactionAndNeedsTheReportCardRight)
{
    const auto g = Grille(QStringLiteral("1G"));
    {
        // The session without the module's right is limited to this block; the second half of the
        // test needs the usual rights to get as far as the writing.
        TUser sansModule = UtilisateurTousDroits();
        sansModule.Autorisation = 0;
        SessionDroits session(sansModule);
        Ouvre();
        ChoisitModele(etat, etat.Modeles->FindById(kModeleTrois));
        CocheGrilleAjout(etat, Classe(g));
        // The choices on screen still work without the right; it is the route that refuses, before
        // it calls the platform or writes a row.
        EXPECT_THROW(TermineAttribution(etat, TRouteAttribution::AjoutModele), EDroitRefuse);
        EXPECT_TRUE(plateforme.appels.isEmpty()) << "refusé avant l'échange";
    }
    EXPECT_EQ(Compte("BULLETIN_CLASSE"), 0);

    // A card that cannot be written undoes the definition and every card
    // written before it.
    const QList<int> eleves = ElevesGrille(g);
    ASSERT_GE(eleves.size(), 2);
    // Makes the database refuse the last pupil's card. The size check above ensures there is
    // another card beside it.
    RefuseEcriture(QStringLiteral("BULLETIN_ELEVE"), QStringLiteral("ELEVEID"), eleves.last(), "INSERT");
    Ouvre();
    ChoisitModele(etat, etat.Modeles->FindById(kModeleTrois));
    CocheGrilleAjout(etat, Classe(g));
    EXPECT_THROW(TermineAttribution(etat, TRouteAttribution::AjoutModele), EDistributor);
    // Lifted as soon as the route has failed, so that it acts on nothing else.
    RetireRefus(QStringLiteral("BULLETIN_ELEVE"));
    EXPECT_EQ(Compte("BULLETIN_CLASSE"), 0);
    EXPECT_EQ(Compte("BULLETIN_CLASSE_PERIODE"), 0);
    EXPECT_EQ(Compte("BULLETIN_ELEVE"), 0);
    EXPECT_EQ(Compte("BULLETIN_ELEVE_MATIERE"), 0);
    // Fetching the grades comes before the writing and may be in the log; the full exchange must
    // not be, since there is nothing new to send.
    EXPECT_FALSE(plateforme.appels.join(QLatin1Char(' ')).contains(QStringLiteral("SynchroniseTout")));
}

TEST_F(AttributionBulletins, PeriodChangesOfAnAssignedGridAreSaved)
{
    const auto g = Grille(QStringLiteral("1G"));
    InsereDefinitionAttrib(810001, g.first, g.second, kModeleTrois, school.year);
    Ouvre();
    // The definition was stored before the opening, so it is found without ticking the grid.
    TClasseBulletin *d = DefinitionDe(etat, Classe(g));
    ASSERT_TRUE(d);
    QList<TLignePeriode> lignes = LignesPeriodesDefinition(d);
    ASSERT_EQ(lignes.size(), 3);
    lignes[1].CoteMatiere = QStringLiteral("35");
    lignes[1].Fin = QStringLiteral("15/3/%1").arg(school.year + 1);
    QString refus;
    ASSERT_TRUE(AppliquePeriodesDefinition(etat, d, lignes, refus)) << refus.toStdString();
    // Applied a second time to show that the definition is listed once for saving and not twice.
    ASSERT_TRUE(AppliquePeriodesDefinition(etat, d, lignes, refus));
    EXPECT_EQ(etat.DefinitionsAEnregistrer.size(), 1);
    // lignes still carries the accepted changes. This refusal must neither undo them nor let the
    // bad date through.
    lignes[0].Debut = QStringLiteral("le 1er");
    EXPECT_FALSE(AppliquePeriodesDefinition(etat, d, lignes, refus));
    EXPECT_TRUE(refus.startsWith(QStringLiteral("Période « Noël »")));

    const TResultatAttribution r = TermineAttribution(etat, TRouteAttribution::ModificationPeriode);
    EXPECT_FALSE(r.EchangeEchoue);
    // The column name is put into the text because it cannot be bound. The query is fixed on the
    // second period, the one at index 1 in lignes.
    const auto periode = [&](const char *colonne) {
        return TexteAttrib(
            QStringLiteral("SELECT %1 FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = 810001 AND "
                           "PERIODENUM = 2")
                .arg(QLatin1String(colonne)));
    };
    // Compared as a number, so the way the database writes the value as text does not matter.
    EXPECT_EQ(periode("COTE_TOTAL").toDouble(), 35.0);
    // Typed as 15/3 and read back as 15/03.
    EXPECT_EQ(periode("DATE_FIN"), QStringLiteral("15/03/%1").arg(school.year + 1))
        << periode("DATE_FIN").toStdString();
    EXPECT_EQ(
        TexteAttrib(QStringLiteral("SELECT COTE_TOTAL FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = "
                                   "810001 AND PERIODENUM = 1"))
            .toDouble(),
        20.0)
        << "la saisie refusée n'a rien changé";
}

// Two of three assigned grids are removed, once with a fault midway and once for good. The third
// grid is there to show that the removal does not reach beyond the grids asked for.
TEST_F(AttributionBulletins, RemovalLeavesNoDependentRowAndAFaultMidwayLeavesEverything)
{
    const auto g1 = Grille(QStringLiteral("1G"));
    const auto g2 = Grille(QStringLiteral("2G"));
    const auto g3 = Grille(QStringLiteral("3G"));
    int carte = 840000;
    for (const auto &[g, id] : {std::pair{g1, 810001}, std::pair{g2, 810002}, std::pair{g3, 810003}}) {
        InsereDefinitionAttrib(id, g.first, g.second, kModeleTrois, school.year);
        for (int eleve : ElevesGrille(g)) {
            // The number goes up before it is used, so the cards are 840001, 840002 and so on,
            // unique across the three grids.
            InsereCarteAttrib(++carte, eleve, id, school.year, g.first, g.second, 3, QStringLiteral("12"));
            // A comment, a competence and a module row are added to each card, so that these
            // tables have something to lose as well.
            ExecAttrib(QStringLiteral(
                           "INSERT INTO BULLETIN_ELEVE_MATIERE_COMMENT (BULLETINID, PERIODE_NUM, MATIEREID, "
                           "COMMENTAIREID) VALUES (:iCarte, 1, 1, 1)"),
                       {{"iCarte", carte}});
            ExecAttrib(QStringLiteral(
                           "INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                           "COMPETENCE_ID, EVALUATION) VALUES (:iCarte, 1, 1, 1, 'A')"),
                       {{"iCarte", carte}});
            // The card's number serves as the row's own id too, which keeps it unique with one row
            // per card.
            ExecAttrib(
                QStringLiteral(
                    "INSERT INTO BULLETIN_ELEVE_MATIERE_MODUL (BULLETIN_ELEV_MAT_MODUL_ID, BULLETIN_ID, "
                    "MATIERE_ID, MODULE_NUM) VALUES (:iCarte, :iCarte, 1, 1)"),
                {{"iCarte", carte}});
        }
    }
    // The order matters: the counts below are compared position by position with attendus.
    const char *tables[] = {"BULLETIN_CLASSE",
                            "BULLETIN_CLASSE_PERIODE",
                            "BULLETIN_ELEVE",
                            "BULLETIN_ELEVE_PERIODE",
                            "BULLETIN_ELEVE_MATIERE",
                            "BULLETIN_ELEVE_MATIERE_COMMENT",
                            "BULLETIN_ELEVE_MATIERE_COMPET",
                            "BULLETIN_ELEVE_MATIERE_MODUL"};
    const auto comptes = [&] {
        QList<int> n;
        for (const char *t : tables)
            n << Compte(t);
        return n;
    };
    const QList<int> avant = comptes();

    // A fault after the first definition's removal undoes it.
    Ouvre();
    TProgressionAttribution panne;
    int supprimees = 0;
    // Called after a definition has been removed. Throwing on the second call means that the first
    // removal was already carried out and has to be undone.
    panne.ApresSuppression = [&](const TClasseBulletin *) {
        if (++supprimees == 2)
            throw Exception(QStringLiteral("panne"));
    };
    // The callback throws a plain Exception, yet an EDistributor is expected: the fault is passed
    // on in another type.
    EXPECT_THROW(SupprimeAttributions(etat, {Classe(g1), Classe(g2)}, panne), EDistributor);
    EXPECT_EQ(comptes(), avant);
    EXPECT_TRUE(DefinitionDe(etat, Classe(g1))) << "la liste en mémoire reprend la définition";

    // Opens the year again, so the second attempt starts from the rows and not from the state the
    // fault left.
    Ouvre();
    const TResultatAttribution r =
        TermineAttribution(etat, TRouteAttribution::SuppressionModele, {Classe(g1), Classe(g2)});
    EXPECT_FALSE(r.EchangeEchoue);
    EXPECT_EQ(Compte("BULLETIN_CLASSE"), 1);
    const int restant = int(ElevesGrille(g3).size());
    const int cours =
        CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES WHERE CODEETUDE = :sClasse AND "
                                    "CODEGRILLE = :sGrille AND ANNEESCOLAIRE = :iAnnee"),
                     {{"sClasse", g3.first}, {"sGrille", g3.second}, {"iAnnee", school.year}});
    // In the order of tables: one definition with 3 periods, a card per pupil, 3 periods and 3 *
    // cours lines per card, and one row per card in the last three tables. With 4 pupils and 10
    // class subjects that gives 1, 3, 4, 12, 120, 4, 4, 4.
    const QList<int> attendus{1, 3, restant, 3 * restant, 3 * cours * restant, restant, restant, restant};
    EXPECT_EQ(comptes(), attendus);
    // Looks for lines whose card is gone, which a total alone would not point to.
    EXPECT_EQ(CompteAttrib(QStringLiteral(
                  "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID NOT IN (SELECT "
                  "BULLETINID FROM BULLETIN_ELEVE)")),
              0);
}

TEST_F(AttributionBulletins, ReplacementKeepsTheGrades)
{
    const auto g = Grille(QStringLiteral("1G"));
    InsereDefinitionAttrib(810001, g.first, g.second, kModeleTrois, school.year);
    int carte = 840000;
    for (int eleve : ElevesGrille(g))
        InsereCarteAttrib(++carte, eleve, 810001, school.year, g.first, g.second, 3, QStringLiteral("14"));
    // Counted before the replacement, as the reference for the lines afterwards.
    const int lignes = Compte("BULLETIN_ELEVE_MATIERE");
    Ouvre();
    ChoisitModele(etat, etat.Modeles->FindById(kModeleTroisBis));
    QString message;
    ASSERT_TRUE(CocheGrilleRemplacement(etat, Classe(g), message));
    const TResultatAttribution r = TermineAttribution(etat, TRouteAttribution::ModificationAttribution);
    EXPECT_FALSE(r.EchangeEchoue);
    // The definition keeps its id 810001 and gets the new model, so the cards that refer to it
    // stay attached.
    EXPECT_EQ(
        CompteAttrib(QStringLiteral("SELECT MODELEID FROM BULLETIN_CLASSE WHERE BULLETINCLASSEID = 810001")),
        kModeleTroisBis);
    // The periods are rewritten as well, with their labels and their maxima.
    EXPECT_EQ(TexteAttrib(QStringLiteral(
                  "SELECT LIBELLE FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = 810001 "
                  "AND PERIODENUM = 3")),
              QStringLiteral("T3"));
    EXPECT_EQ(
        TexteAttrib(QStringLiteral("SELECT COTE_TOTAL FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = "
                                   "810001 AND PERIODENUM = 2"))
            .toDouble(),
        60.0);
    // The same number of lines, and all of them still at 14: none was dropped or made anew without
    // its mark.
    EXPECT_EQ(Compte("BULLETIN_ELEVE_MATIERE"), lignes);
    EXPECT_EQ(CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE COTE = '14'")),
              lignes);
}

TEST_F(AttributionBulletins, Forme3MarksComeFromLastYearsCumulative)
{
    // Set before the year is opened and cleared after the route, since GlobalParams outlives the
    // test.
    GlobalParams.SRCINFELEV = QStringLiteral("Siel (spécialisé)");
    const auto g = Grille(QStringLiteral("1G"));
    const QList<int> eleves = ElevesGrille(g);
    // Three pupils have a part of their own: the first is the normal case, the second ignores the
    // phase year and the third one's card refuses changes.
    ASSERT_GE(eleves.size(), 3);
    const int avant = school.year - 1;
    // The grid's subjects of type 3, this year and last year.
    ExecAttrib(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = '3' WHERE CODEETUDE = :sClasse AND "
                              "CODEGRILLE = :sGrille"),
               {{"sClasse", g.first}, {"sGrille", g.second}});
    // Last year needs class subjects of its own. The ids are shifted by 700000 because both years
    // share one table.
    ExecAttrib(
        QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
            "MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) SELECT MATIERESCLASSEID + 700000, "
            "CODEETUDE, CODEGRILLE, :iAvant, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE FROM "
            "MATIERES_CLASSES WHERE CODEETUDE = :sClasse AND CODEGRILLE = :sGrille AND ANNEESCOLAIRE = "
            ":iAnnee"),
        {{"iAvant", avant}, {"sClasse", g.first}, {"sGrille", g.second}, {"iAnnee", school.year}});
    // One definition for each of the two years, for the same grid and with the same model.
    InsereDefinitionAttrib(810001, g.first, g.second, kModeleForme3, school.year);
    InsereDefinitionAttrib(810002, g.first, g.second, kModeleForme3, avant);
    int etude = 900000;
    for (int i = 0; i < eleves.size(); ++i) {
        // Copies the pupil's current enrolment, the one with no leaving date, into last year under
        // a new id.
        ExecAttrib(QStringLiteral(
                       "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                       "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT :iId, ELEVE_ID, :iAvant, "
                       "CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION, :dtInscription FROM ETUDES "
                       "WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE IS NULL"),
                   {{"iId", ++etude},
                    {"iAvant", avant},
                    {"dtInscription", QDate(avant, 9, 1)},
                    {"iEleve", eleves[i]},
                    {"iAnnee", school.year}});
        // The index ties a pupil's two cards together: 850000 + i is this year's, without marks,
        // and 860000 + i is last year's.
        InsereCarteAttrib(850000 + i, eleves[i], 810001, school.year, g.first, g.second, 3, QString());
        // 4 + 5 + 6 up to the third period; the fourth is past it.
        InsereCarteAttrib(860000 + i, eleves[i], 810002, avant, g.first, g.second, 3, QString());
        // The marks are 3 + n, so 4, 5 and 6; their sum, 15, is what COTE_2 must show in this
        // year's first period.
        for (int n = 1; n <= 3; ++n)
            ExecAttrib(QStringLiteral(
                           "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = :sCote WHERE BULLETINID = :iCarte AND "
                           "PERIODE_NUM = :iNum"),
                       {{"sCote", QString::number(3 + n)}, {"iCarte", 860000 + i}, {"iNum", n}});
    }
    // The second pupil ignores the phase year; the third one's card refuses
    // every change.
    ExecAttrib(QStringLiteral(
                   "UPDATE ETUDES SET IGNORE_AN_PHASE = '1' WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = "
                   ":iAnnee"),
               {{"iEleve", eleves[1]}, {"iAnnee", school.year}});
    // 850002 is the card at index 2, the third pupil's.
    RefuseEcriture(QStringLiteral("BULLETIN_ELEVE_MATIERE"), QStringLiteral("BULLETINID"), 850002, "UPDATE");

    Ouvre();
    const TResultatAttribution r = TermineAttribution(etat, TRouteAttribution::SynchroForm3);
    RetireRefus(QStringLiteral("BULLETIN_ELEVE_MATIERE"));
    GlobalParams.SRCINFELEV.clear();
    // One failing pupil becomes an entry in the result and does not end the route. Adding a model
    // behaves differently: there a failed card undoes everything.
    ASSERT_EQ(r.ErreursEleves.size(), 1) << r.ErreursEleves.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.Message().contains(QStringLiteral("n'ont pas pu être synchronisés")));
    // Counts the first-period lines of a card that received the cumulative mark.
    const auto cote2 = [&](int carte) {
        return CompteAttrib(
            QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = :iCarte AND "
                           "PERIODE_NUM = 1 AND COTE_2 = '15'"),
            {{"iCarte", carte}});
    };
    // The grid's cards have the same lines, so the first card's count serves for the others too.
    const int cours =
        CompteAttrib(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = 850000 "
                                    "AND PERIODE_NUM = 1"));
    ASSERT_GT(cours, 0);
    EXPECT_EQ(cote2(850000), cours);
    EXPECT_EQ(cote2(850001), 0) << "IGNORE_AN_PHASE";
    EXPECT_EQ(cote2(850002), 0) << "refusé";
    // The pupils after the failing one must still be handled; with exactly three pupils this loop
    // has nothing to check.
    for (int i = 3; i < eleves.size(); ++i)
        EXPECT_EQ(cote2(850000 + i), cours) << "après l'erreur, élève " << i;
}

TEST_F(AttributionBulletins, AFailedFullSynchronisationIsReportedAndTheWorkStays)
{
    // Makes the last exchange fail, the one that runs after the writing.
    plateforme.tout = false;
    const auto g = Grille(QStringLiteral("1G"));
    Ouvre();
    ChoisitModele(etat, etat.Modeles->FindById(kModeleTrois));
    CocheGrilleAjout(etat, Classe(g));
    const TResultatAttribution r = TermineAttribution(etat, TRouteAttribution::AjoutModele);
    // Two separate flags: the exchange was tried, and it failed. EchangeEchoue is for the earlier
    // exchange, whose failure prevents the writing.
    EXPECT_TRUE(r.SynchronisationFaite);
    EXPECT_TRUE(r.SynchronisationEchouee);
    EXPECT_TRUE(r.Message().startsWith(QStringLiteral("La synchronisation avec Lumeval a échoué.")))
        << r.Message().toStdString();
    // The definition and its cards were already stored when the exchange failed, and they are not
    // taken back.
    EXPECT_EQ(Compte("BULLETIN_CLASSE"), 1);
    EXPECT_EQ(CartesDefinition(g), int(ElevesGrille(g).size()));
    EXPECT_EQ(plateforme.appels.last(), QStringLiteral("SynchroniseTout 1"))
        << "après l'écriture, année relue";
}
