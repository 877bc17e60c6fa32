// The print offer of the report-card window, the choice of a card's template
// and the composite print of a selection of pupils, read as reports and
// records rather than pages.

#include "reportcard/tests/VariablesFixture.h"

#include "core/base/Messages.h"
#include "documents/ReportFields.h"
#include "model/evaluation/ModelesBulletinsIntegres.h"
#include "model/school/Classe_Professeurs.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportTemplate.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/ImpressionBulletins.h"
#include "reportcard/OffreImpression.h"
#include "reportcard/RapportComposite.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <string>

using namespace BulletinsBuilder;

namespace {

// Checks the way from the print offer to a composite report. The first tests use plain values: the
// entries offered for a TContexteOffre, the template for a kind of card, and the grouping of
// records by report name. The fixture tests put pupils, grids and models in a test database,
// create the cards and pass a TDemandeBulletins to ComposeBulletins or ImprimeBulletins, which
// fill a TCompositionBulletins. GlobalParams and QSettings are shared by the whole process, so the
// tests that change them put them back. A ScriptedMessageResponder answers the message boxes and
// keeps what they showed.
struct OffreAttendue
{
    const char *cas;
    TContexteOffre contexte;
    int taille;
    // (index, name, what it prints: the kind for a card, -1 otherwise)
    QList<std::tuple<int, QString, int>> entrees;
};

// Five of the six parameters are bools and sit next to each other, so a swapped pair compiles
// without complaint. Check the order here when adding a case.
TContexteOffre Offre(bool deliberation, int session, bool commentaires, bool ev1e, bool precedent, bool attestations)
{
    TContexteOffre c;
    c.Deliberation = deliberation;
    c.Session = session;
    c.CommentairesBulletin = commentaires;
    c.EvaluationsPremiereAnnee = ev1e;
    c.BulletinPrecedent = precedent;
    c.EcoleAttestations = attestations;
    // Set for each context, though it shows only in some lists. The plain list ends its diagnostic
    // entry with "(Projet X)", while the comments list shows the same entry without it.
    c.ProjetDiagnostique = QStringLiteral("Projet X");
    return c;
}

TEST(OffreImpression, ListesParModeEtReglages)
{
    const QString decembre = QStringLiteral("Evaluation sommative de décembre (1er degré commun)");
    const QString juin = QStringLiteral("Evaluation sommative de juin (1re année commune)");
    // The sizes follow from the settings. The plain list has 12 entries; EV_COMP_1E adds two and
    // the attestations' school two more, giving 16. Without EV_COMP_1E the attestations move up to
    // 12 and 13, so an index has a meaning only together with its context. The comments list stays
    // at 7 even for the attestations' school, and deliberation has 17 in both sessions.
    const QList<OffreAttendue> cas = {
        {"deliberation, session 1",
         Offre(true, 1, true, true, false, true),
         17,
         {{0, QStringLiteral("Décision de fin d'année"), -1},
          {10, QStringLiteral("Liste des résultats par niveau "), -1},
          {16, QStringLiteral("Liste des examens de 2e session ou des épreuves de remise à niveau"), -1}}},
        {"deliberation, session 2",
         Offre(true, 2, false, false, false, false),
         17,
         {{0, QStringLiteral("Décision de fin d'année (2e session)"), -1},
          {3, QStringLiteral("Registre préparatoire aux délibérations"), -1},
          {14, QStringLiteral("Palmares par classe (2e session)"), -1},
          {15, QStringLiteral("Rapport de compétence"), -1}}},
        {"comments, no EV_COMP_1E",
         Offre(false, 1, true, false, false, true),
         7,
         {{0, QStringLiteral("Bulletin scolaire"), 0},
          {4, QStringLiteral("Récapitulatif des compétences acquises, non acquises et en cours d'acquisition"), -1},
          {6, QStringLiteral("Epreuve diagnostique de juin - 1re année commune"), 3}}},
        {"comments, EV_COMP_1E",
         Offre(false, 1, true, true, true, false),
         9,
         {{7, decembre, 1}, {8, juin, 2}}},
        {"others, plain",
         Offre(false, 1, false, false, false, false),
         12,
         {{0, QStringLiteral("Bulletin scolaire"), 0},
          {2, QStringLiteral("Commentaires de 2e période"), -1},
          {8, QStringLiteral("Epreuve diagnostique de juin - 1re année commune (Projet X)"), 3},
          {10, QStringLiteral("Rapport des unités d'apprentissage"), 4},
          {11, QStringLiteral("Feuille de route intermédiaire formative"), -1}}},
        {"others, previous card",
         Offre(false, 1, false, false, true, false),
         12,
         {{0, QStringLiteral("Bulletin scolaire précédent"), 0},
          {4, QStringLiteral("Commentaires de 4e période (bulletin précédent)"), -1}}},
        {"others, EV_COMP_1E and the attestations' school",
         Offre(false, 1, false, true, false, true),
         16,
         {{12, decembre, 1},
          {13, juin, 2},
          {14, QStringLiteral("Attestation de compétences - Agent de gardiennage"), 5},
          {15, QStringLiteral("Attestation de compétences - Gardien de la paix"), 6}}},
        {"others, attestations without EV_COMP_1E",
         Offre(false, 1, false, false, false, true),
         14,
         {{12, QStringLiteral("Attestation de compétences - Agent de gardiennage"), 5},
          {13, QStringLiteral("Attestation de compétences - Gardien de la paix"), 6}}},
    };
    for (const OffreAttendue &c : cas) {
        SCOPED_TRACE(std::string(c.cas));
        const QList<TEntreeImpression> offre = OffreImpression(c.contexte);
        // Must be an ASSERT: the loop below reads the list by index, and a shorter list would be
        // read past its end.
        ASSERT_EQ(offre.size(), c.taille);
        for (const auto &[index, nom, genre] : c.entrees) {
            const TEntreeImpression &e = offre.at(index);
            EXPECT_EQ(e.Nom, nom) << index;
            // Genre is compared only for entries that print cards. For any other action the value
            // is replaced by -1, so whatever it holds does not matter.
            EXPECT_EQ(e.Action == TActionImpression::Bulletins ? e.Genre : -1, genre) << index;
        }
    }
}

// What the non-card entries print, by index.
TEST(OffreImpression, ActionsDesEntrees)
{
    const QList<TEntreeImpression> commentaires = OffreImpression(Offre(false, 1, true, false, false, false));
    // The whole list in order. Periode is 0 for each entry that is not tied to a period, and the
    // last entry is a second Bulletins action, told from the first by its kind.
    const QList<std::pair<TActionImpression, int>> attenduesCommentaires = {
        {TActionImpression::Bulletins, 0},
        {TActionImpression::CommentairesPeriode, 1},
        {TActionImpression::CommentairesComplementaires, 0},
        {TActionImpression::RecapitulatifCompetences, 0},
        {TActionImpression::RecapitulatifCompetencesComplet, 0},
        {TActionImpression::RecapitulatifCommentaires, 0},
        {TActionImpression::Bulletins, 0},
    };
    // Guards the loop, which indexes both lists with the same counter.
    ASSERT_EQ(commentaires.size(), attenduesCommentaires.size());
    for (int i = 0; i < commentaires.size(); ++i) {
        EXPECT_EQ(commentaires.at(i).Action, attenduesCommentaires.at(i).first) << i;
        EXPECT_EQ(commentaires.at(i).Periode, attenduesCommentaires.at(i).second) << i;
    }
    const QList<TEntreeImpression> autres = OffreImpression(Offre(false, 1, false, false, false, false));
    // In this list entries 1 to 4 are the comments of periods 1 to 4, so the index and the period
    // are the same number.
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(autres.at(p).Action, TActionImpression::CommentairesPeriode);
        EXPECT_EQ(autres.at(p).Periode, p);
    }
    EXPECT_EQ(autres.at(5).Action, TActionImpression::CommentairesDernierePeriode);
    EXPECT_EQ(autres.at(9).Action, TActionImpression::CommentairesModulaires);
    const QList<TEntreeImpression> deliberation = OffreImpression(Offre(true, 1, false, false, false, false));
    for (int i = 0; i < deliberation.size(); ++i) {
        EXPECT_EQ(deliberation.at(i).Action, TActionImpression::Deliberation);
        // For deliberation entries Periode holds the position in the list, not a period. Inserting
        // an entry therefore shifts the number carried by those after it.
        EXPECT_EQ(deliberation.at(i).Periode, i);
    }
}

TEST(OffreImpression, ReglagesDeLEcole)
{
    // A full copy, put back on the last line. The checks in between are EXPECTs, which do not
    // leave the function, so a failing one still reaches that line.
    const TQuioGlobalParams sauve = GlobalParams;
    GlobalParams.COMMENTBUL = true;
    GlobalParams.EV_COMP_1E = false;
    GlobalParams.FASE = QStringLiteral("1234");
    // Removes the whole Deploiement group, since QSettings keeps its values between runs and an
    // old FaseAttestations could change the first result.
    QSettings().remove(QStringLiteral("Deploiement"));
    TContexteOffre c = TContexteOffre::DepuisParametres();
    EXPECT_TRUE(c.CommentairesBulletin);
    EXPECT_FALSE(c.EvaluationsPremiereAnnee);
    // The school number is already "1234" here, but without a configured FaseAttestations it
    // cannot match, so the attestations stay off.
    EXPECT_FALSE(c.EcoleAttestations);
    QSettings().setValue(QStringLiteral("Deploiement/FaseAttestations"), QStringLiteral("1234"));
    QSettings().setValue(QStringLiteral("Deploiement/ProjetDiagnostique"), QStringLiteral("Réussir"));
    // The context is a snapshot, so it has to be built again after the settings change.
    c = TContexteOffre::DepuisParametres();
    EXPECT_TRUE(c.EcoleAttestations);
    EXPECT_EQ(c.ProjetDiagnostique, QStringLiteral("Réussir"));
    // The setting stays at "1234" and only the school's own number changes. The answer must turn
    // false, which shows that the two are compared.
    GlobalParams.FASE = QStringLiteral("999");
    EXPECT_FALSE(TContexteOffre::DepuisParametres().EcoleAttestations);
    QSettings().remove(QStringLiteral("Deploiement"));
    GlobalParams = sauve;
}

TEST(OffreImpression, UnProfesseurNonFondamentalNeRepondPas)
{
    // Keeps the default value of FLG_FONDAMENTAL. The refused row below depends on that default
    // being false.
    TProfesseur secondaire;
    TProfesseur fondamental;
    fondamental.FLG_FONDAMENTAL = true;
    const struct
    {
        int id;
        const TProfesseur *prof;
        // A null record has two outcomes: with id -1 the request is answered, with id 12 it is
        // not. The caller must therefore pass the id as well as the pointer.
        bool repond;
    } cas[] = {{-1, nullptr, true}, {12, &secondaire, false}, {12, &fondamental, true}, {12, nullptr, false}};
    for (const auto &c : cas)
        EXPECT_EQ(RepondDemandeImpression(c.id, c.prof), c.repond) << c.id << " " << (c.prof == &fondamental);
}

TEST(ChoixModeleBulletin, ModeleEtNomParGenre)
{
    // For kind 1 the year picks the template: 2016 gives Bulletin1reAnneeDecembre, and 2017 adds
    // the 2017 suffix. In the second year type 7 has a template of its own, while type 6 takes the
    // common one, and a third year prints nothing. For kind 4 the level decides: 2 gives the
    // first-degree template, 4 the standard one.
    const struct
    {
        int genre, niveau, type, annee;
        bool imprime;
        const char *modele;
        const char *titre;
    } cas[] = {
        {0, 3, 1, 2024, true, "", "Mon modèle"},
        {1, 1, 1, 2016, true, "Bulletin1reAnneeDecembre", "Evaluation sommative de décembre"},
        {1, 1, 1, 2017, true, "Bulletin1reAnneeDecembre2017", "Evaluation sommative de décembre"},
        {1, 2, 1, 2016, true, "Bulletin2eAnneeDecembre", "Evaluation sommative de décembre (2e année)"},
        {1, 2, 7, 2017, true, "Bulletin2eSAnneeDecembre2017", "Evaluation sommative de décembre (2e année)"},
        {1, 2, 6, 2024, true, "Bulletin2eAnneeDecembre2017", "Evaluation sommative de décembre (2e année)"},
        {1, 3, 1, 2024, false, "", ""},
        {2, 5, 1, 2024, true, "Bulletin1reAnneeJuin", "Evaluation sommative de juin"},
        {3, 1, 6, 2024, true, "BulletinDiagnotiqueJuin", "Épreuve diagnostique de juin"},
        {4, 2, 6, 2024, true, "BulModulaire_1erDegre", "Rapport des unités d'apprentissage"},
        {4, 4, 1, 2024, true, "BulModulaire_Standard", "Rapport des unités d'apprentissage"},
        {5, 6, 2, 2024, true, "AttestationGardiennage", "Attestation de compétences - Agent de gardiennage"},
        {6, 6, 2, 2024, true, "AttestationGardienPaix", "Attestation de compétences - Gardien de la paix"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.genre) + " " + std::to_string(c.niveau) + " " + std::to_string(c.annee));
        // The model number and its label are the same for each row. The label comes back as the
        // title only for kind 0; the other printing kinds have fixed titles.
        const TChoixModele choix = ChoixModeleBulletin(c.genre, 450, QStringLiteral("Mon modèle"), c.niveau, c.type,
                                                       c.annee);
        EXPECT_EQ(choix.Imprime, c.imprime);
        EXPECT_EQ(choix.ModeleIntegre, QString::fromUtf8(c.modele));
        EXPECT_EQ(choix.Titre, QString::fromUtf8(c.titre));
        // An empty built-in name is normal for kind 0, so there is nothing to look up. For the
        // others the chosen name must lead to a template that exists, or the choice would point
        // nowhere.
        if (c.imprime && *c.modele)
            EXPECT_FALSE(TFrmBulletinDocument::Modele(choix.ModeleIntegre).isEmpty()) << c.modele;
    }
    // The model's number is the key: two models of one label stay apart.
    EXPECT_NE(ChoixModeleBulletin(0, 450, QStringLiteral("X"), 3, 1, 2024).Cle,
              ChoixModeleBulletin(0, 451, QStringLiteral("X"), 3, 1, 2024).Cle);
}

TEST(BulletinDocuments, ModelesNommes)
{
    // Fixes the number of known names, so adding or dropping a document means changing this figure
    // as well.
    EXPECT_EQ(TFrmBulletinDocument::Noms().size(), 36);
    QStringList noms = TFrmBulletinDocument::Noms();
    // removeDuplicates returns how many entries it took out, so 0 means that each name is unique.
    EXPECT_EQ(noms.removeDuplicates(), 0);
    TReportTemplate t;
    QString erreur;
    // Parses each available template in full, so a broken one is reported by its name with the
    // reader's own error.
    for (const QString &nom : TFrmBulletinDocument::NomsDisponibles())
        EXPECT_TRUE(ReadReportTemplate(TFrmBulletinDocument::Modele(nom), nom, t, &erreur))
            << nom.toStdString() << " " << erreur.toStdString();
    // The deliberation documents' names answer their family's layout.
    for (const char *nom : {"ListeProf", "Resultat", "ResultatMatricule", "NewPVDelibe", "NewPV2", "Annexe0"})
        EXPECT_TRUE(ReadReportTemplate(TFrmBulletinDocument::Modele(QString::fromLatin1(nom)), QString::fromLatin1(nom),
                                       t, &erreur))
            << nom << " " << erreur.toStdString();
    // An unknown name gives an empty template, with no fallback to another document.
    EXPECT_TRUE(TFrmBulletinDocument::Modele(QStringLiteral("Inconnu")).isEmpty());
}

// Two AddReport calls of one name give one report with the first template.
TEST(CompositionBulletins, UnNomUnRapport)
{
    TCompositionBulletins composition;
    composition.InitPages();
    // The two later calls pass "{}" instead, which makes it visible which template a report has
    // kept.
    const QByteArray premier = ModeleBulletinGenerique(QStringLiteral("Premier"));
    auto a = std::make_shared<QStringList>(QStringList{QStringLiteral("NOMELEVE=A")});
    auto b = std::make_shared<QStringList>(QStringList{QStringLiteral("NOMELEVE=B")});
    auto c = std::make_shared<QStringList>(QStringList{QStringLiteral("NOMELEVE=C")});
    composition.AddReport(QStringLiteral("M1"), QStringLiteral("Titre"), a, false, premier);
    composition.AddReport(QStringLiteral("M2"), QStringLiteral("Titre"), b, false, QByteArray("{}"));
    // M1 exists already, so this call only adds a record to it and its "{}" is dropped.
    composition.AddReport(QStringLiteral("M1"), QStringLiteral("Titre"), c, false, QByteArray("{}"));
    ASSERT_EQ(composition.Rapports().size(), 2u);
    const TRapportComposite *m1 = composition.Rapport(QStringLiteral("M1"));
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->Modele(), premier);
    EXPECT_EQ(m1->Count(), 2);
    // Records keep the order in which they were added within their own report: C is second in M1,
    // although B came in between for M2.
    EXPECT_EQ(m1->Enregistrement(1).at(0), QStringLiteral("NOMELEVE=C"));
    EXPECT_EQ(composition.Rapports().at(1)->Nom(), QStringLiteral("M2"));
    // m1 points into the composition, so it must not be used once the reports are released.
    composition.LibererPages();
    EXPECT_TRUE(composition.IsEmpty());
}

// The engine's own names stay the engine's; a missing variable is empty;
// the signature only under SIGNATU_ON.
TEST(CompositionBulletins, ValeursEtSignature)
{
    const TQuioGlobalParams sauve = GlobalParams;
    TRapportComposite r(QStringLiteral("M1"), QStringLiteral("T"), ModeleBulletinGenerique(QStringLiteral("M1")));
    // The record holds PAGE# and MyLogo on purpose. These names belong to the engine and must be
    // left untouched even when a variable of that name exists. The lower-case nomeleve shows that
    // the lookup of NOMELEVE ignores case.
    r.AjouteEnregistrement(std::make_shared<QStringList>(
        QStringList{QStringLiteral("PAGE#=99"), QStringLiteral("MyLogo=x"), QStringLiteral("nomeleve=Dupont")}));
    const struct
    {
        const char *nom;
        // True when the report must leave the value for the engine to fill. It is not the same as
        // an empty text: ABSENT is answered, with nothing in it.
        bool intact;
        const char *valeur;
    } cas[] = {{"PAGE#", true, ""},         {"TOTALPAGES", true, ""}, {"MYEVAL", true, ""},
               {"MyLogo", true, ""},        {"NOMELEVE", false, "Dupont"}, {"ABSENT", false, ""}};
    for (const auto &c : cas) {
        // A new value for each name, because one that was set earlier would no longer count as
        // untouched.
        TReportValue v;
        r.GetValue(QString::fromLatin1(c.nom), v);
        EXPECT_EQ(v.IsUntouched(), c.intact) << c.nom;
        EXPECT_EQ(v.Text(), QString::fromUtf8(c.valeur)) << c.nom;
    }
    QImage signature(4, 4, QImage::Format_RGB32);
    signature.fill(Qt::red);
    GlobalParams.Signature = signature;
    // Runs with the switch off first, while a signature is already loaded, so the setting alone
    // has to keep it from printing.
    for (bool actif : {false, true}) {
        GlobalParams.SIGNATU_ON = actif;
        for (const char *nom : {"MySignature", "MySignature2"}) {
            TReportView vue;
            vue.kind = TViewKind::Picture;
            vue.name = QString::fromLatin1(nom);
            // The view starts with a picture of its own. With the switch off it has to be cleared,
            // not just left as it was. Its pixels are never filled, and the test reads a pixel
            // only after the signature should have replaced them.
            vue.picture = QImage(2, 2, QImage::Format_RGB32);
            r.EnterRect(vue);
            EXPECT_EQ(vue.picture.isNull(), !actif) << nom << actif;
            if (actif)
                EXPECT_EQ(vue.picture.pixel(0, 0), QColor(Qt::red).rgb());
        }
    }
    GlobalParams = sauve;
}

// ZB's subject row takes kImpMaths + 1, that is 9402, so keep that number free. Model numbers also
// end up in report names, where 942 gives "M942".
enum : int {
    kImpMaths = 9401,
    kImpModeleA = 941,
    kImpModeleB = 942,
    kImpModeleC = 943,
};

const Matiere kImpMathsMatiere{kImpMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}};

// Three pupils of 3G (level 3), the second on a grid of its own; the
// template of each model chosen by the test.
class ImpressionBulletins : public VariablesFixture
{
protected:
    // Gives modele1 to the grid the class already had and modele2 to ZB, so pupils 0 and 2 print
    // with the first and pupil 1 with the second. The tests choose their selections and expected
    // counts from this split. An ASSERT that fails in here ends only this function, and the test
    // that called it goes on.
    void Classe(const Modele &modele1, const Modele &modele2)
    {
        // Read before the pupils are moved, because the grid is taken from a pupil who is in 3G at
        // this point.
        const QString grille = GrilleDe(EleveDe(QStringLiteral("3G")));
        ASSERT_FALSE(grille.isEmpty());
        Sql(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) VALUES ('3G', 'ZB', 'Autre')"));
        {
            // The block ends the query object before the updates that follow. ORDER BY makes the
            // choice of the three pupils the same on each run.
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND DATE_SORTIE IS NULL "
                                       "ORDER BY ELEVE_ID")
                            .arg(kAnnee));
            q.Open();
            for (; !q.Eof() && ids.size() < 3; q.Next())
                ids << q.Fields(0).AsInteger();
        }
        ASSERT_EQ(ids.size(), 3);
        // Only index 1 gets ZB. The two others are put on the same existing grid, whatever class
        // they came from.
        for (int i = 0; i < 3; ++i)
            Sql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '3G', SOUS_CLASSE = 'A', GRILLE_CODE = '%1' WHERE "
                               "ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
                    .arg(i == 1 ? QStringLiteral("ZB") : grille)
                    .arg(ids.at(i))
                    .arg(kAnnee));
        InsereMatiere(kImpMathsMatiere);
        InsereMatieresClasse(QStringLiteral("3G"), grille, kAnnee, {{kImpMaths, kImpMaths, 1, 0, 0, 0, false}});
        // The second grid teaches the same subject but needs a row number of its own.
        InsereMatieresClasse(QStringLiteral("3G"), QStringLiteral("ZB"), kAnnee,
                             {{kImpMaths + 1, kImpMaths, 1, 0, 0, 0, false}});
        InsereModele(modele1);
        // A test may give one model to both grids. It must then be inserted once, not twice under
        // the same number.
        if (modele2.id != modele1.id)
            InsereModele(modele2);
        // Created after the rows are in the tables, since the lookups of models and pupils below
        // have to find them.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                         false);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(QStringLiteral("3G"), grille,
                                      ecole->GetModelesBulletins()->FindById(modele1.id));
        definitions->CreeDepuisModele(QStringLiteral("3G"), QStringLiteral("ZB"),
                                      ecole->GetModelesBulletins()->FindById(modele2.id));
        // The definitions link a class and grid to a model. They are saved before the cards are
        // created for the pupils.
        ASSERT_TRUE(definitions->Save());
        for (int id : ids) {
            TEleve *e = ecole->GetEleveById(id);
            ASSERT_NE(e, nullptr);
            ASSERT_NE(e->CreeBulletin(), nullptr) << id;
        }
    }

    // The request holds a plain pointer to ecole. A test that replaces the school must build its
    // request afterwards, or the pointer would refer to a deleted object.
    TDemandeBulletins Demande(int genre, const QList<int> &selection) const
    {
        TDemandeBulletins d;
        d.Ecole = ecole.get();
        d.Genre = genre;
        for (int id : selection)
            d.Selection << QString::number(id);
        // The callback writes to the fixture, so the request must not outlive it. This is also why
        // progression is mutable: the method is const but the lambda changes that list.
        d.Progression = [this](int position, int dernier, const QString &texte) {
            progression << QStringLiteral("%1/%2 %3").arg(position).arg(dernier).arg(texte);
        };
        return d;
    }

    static Modele ModeleUnePage(int id, const QString &libelle)
    {
        return {id, libelle, 0, TroisPeriodes(kAnnee), ModeleBulletinGenerique(libelle), false, false, {}};
    }
    // Parses the one-page template, appends a copy of its first page and writes it out again. Both
    // pages therefore have the same content, and only their number differs from the plain model.
    static Modele ModeleDeuxPages(int id, const QString &libelle)
    {
        TReportTemplate t;
        EXPECT_TRUE(ReadReportTemplate(ModeleBulletinGenerique(libelle), libelle, t, nullptr));
        t.pages.append(t.pages.constFirst());
        return {id, libelle, 0, TroisPeriodes(kAnnee), WriteReportTemplate(t), false, false, {}};
    }

    // The index is a position in ids, not a pupil number, so this works only once Classe has
    // filled the list.
    QString Nom(int i) const { return ecole->GetEleveById(ids.at(i))->GetNomMajuscule(); }

    QList<int> ids;
    mutable QStringList progression;
    TCompositionBulletins composition;
};

// Two models in one class: all pupils of the first model met, then the
// other's; each record is that pupil's variables.
TEST_F(ImpressionBulletins, DeuxModelesDeuxRapportsDansLOrdreDuPremierEleve)
{
    Classe(ModeleUnePage(kImpModeleA, QStringLiteral("Modèle A")), ModeleUnePage(kImpModeleB, QStringLiteral("Modèle B")));
    ScriptedMessageResponder boites;
    // The window shows the first pupil's card: it must outlive the print.
    TEleve *affiche = ecole->GetEleveById(ids.at(0));
    TBulletinEleve *carteAffichee = affiche->GetBulletin();
    // Pupil 1, the only one on model B, comes first on purpose. The order of the reports then has
    // to follow the selection and not the model numbers.
    TDemandeBulletins d = Demande(0, {ids.at(1), ids.at(0), ids.at(2)});
    // Tells the run which card is still on display and must not be released.
    d.BulletinAffiche = carteAffichee;
    ASSERT_EQ(ComposeBulletins(d, composition), TResultatBulletins::Compose);
    EXPECT_TRUE(boites.Shown().isEmpty());
    // Compares the pointers: the pupil must still have the very same card, not a new one with
    // equal content.
    EXPECT_EQ(affiche->GetBulletin(), carteAffichee);
    ASSERT_EQ(composition.Rapports().size(), 2u);
    const TRapportComposite &b = *composition.Rapports().at(0);
    const TRapportComposite &a = *composition.Rapports().at(1);
    EXPECT_EQ(b.Titre(), QStringLiteral("Modèle B"));
    EXPECT_EQ(a.Titre(), QStringLiteral("Modèle A"));
    // Fixes the sizes before any record is read by index.
    ASSERT_EQ(b.Count(), 1);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(ReportFieldValue(b.Enregistrement(0), QStringLiteral("NOMELEVE")), Nom(1));
    EXPECT_EQ(ReportFieldValue(a.Enregistrement(0), QStringLiteral("NOMELEVE")), Nom(0));
    EXPECT_EQ(ReportFieldValue(a.Enregistrement(1), QStringLiteral("NOMELEVE")), Nom(2));
    EXPECT_EQ(progression.size(), 3);
    // Positions count from 0 and the second number is the last position, not the total, so three
    // pupils run from "0/2" to "2/2".
    EXPECT_TRUE(progression.at(0).startsWith(QStringLiteral("0/2 ") + Nom(1) + QStringLiteral(" ")));
    EXPECT_TRUE(progression.at(2).startsWith(QStringLiteral("2/2 ")));
    // One template laid out per record: the composite prints every pupil.
    TCompositeReport &composite = composition.Composite();
    ASSERT_TRUE(composite.Prepare()) << composite.ErrorText().toStdString();
    // One record under model B and two under model A, each laid out on a single page, make three
    // pages.
    EXPECT_EQ(composite.Pages().size(), 3u);
}

TEST_F(ImpressionBulletins, DeuxModelesDUnLibelleRestentSepares)
{
    // The two models share a label but have different numbers and templates. Grouping by label
    // would put the three pupils into one report and print one of them with the wrong template.
    Classe(ModeleUnePage(kImpModeleA, QStringLiteral("Même libellé")),
           {kImpModeleC, QStringLiteral("Même libellé"), 0, TroisPeriodes(kAnnee),
            ModeleBulletinGenerique(QStringLiteral("Autre")), false, false, {}});
    ASSERT_EQ(ComposeBulletins(Demande(0, {ids.at(0), ids.at(1), ids.at(2)}), composition), TResultatBulletins::Compose);
    ASSERT_EQ(composition.Rapports().size(), 2u);
    EXPECT_EQ(composition.Rapports().at(0)->Count(), 2);
    EXPECT_EQ(composition.Rapports().at(1)->Count(), 1);
    // Pupil 1 is second in the selection and alone on the other model, so the second report must
    // hold that model's template.
    EXPECT_EQ(composition.Rapports().at(1)->Modele(), ModeleBulletinGenerique(QStringLiteral("Autre")));
    EXPECT_EQ(composition.Rapports().at(0)->Titre(), composition.Rapports().at(1)->Titre());
}

// A two-page layout: per pupil, a report for each page, named by the pupil
// and the page, the second sharing the first's variables.
TEST_F(ImpressionBulletins, DeuxPagesDeuxRapportsParEleve)
{
    Classe(ModeleDeuxPages(kImpModeleA, QStringLiteral("Deux pages")),
           ModeleUnePage(kImpModeleB, QStringLiteral("Une page")));
    // Pupils 0 and 2 are on the two-page model and pupil 1 on the one-page model, so both ways of
    // naming a report occur in a single run.
    ASSERT_EQ(ComposeBulletins(Demande(0, {ids.at(0), ids.at(2), ids.at(1)}), composition), TResultatBulletins::Compose);
    QStringList noms;
    for (const auto &r : composition.Rapports())
        noms << r->Nom();
    const QString p0 = QString::number(ids.at(0)), p2 = QString::number(ids.at(2));
    // A two-page card is named by the pupil's number followed by the page index: pupil 57 would
    // give "570" and "571". The one-page model keeps the shared name "M942". Thanks to this order
    // the pages of one pupil stay together instead of all first pages coming before all second
    // ones.
    EXPECT_EQ(noms, (QStringList{p0 + QStringLiteral("0"), p0 + QStringLiteral("1"), p2 + QStringLiteral("0"),
                                 p2 + QStringLiteral("1"), QStringLiteral("M%1").arg(kImpModeleB)}));
    const TRapportComposite &page0 = *composition.Rapports().at(0);
    const TRapportComposite &page1 = *composition.Rapports().at(1);
    // The first page owns the variables and the second only refers to them, so the flag differs
    // between the two reports.
    EXPECT_FALSE(page0.PartageVariables);
    EXPECT_TRUE(page1.PartageVariables);
    EXPECT_EQ(page0.EnregistrementPartage(0), page1.EnregistrementPartage(0));
    TReportTemplate t;
    ASSERT_TRUE(ReadReportTemplate(page1.Modele(), QStringLiteral("page"), t, nullptr));
    // The layout was split, so the report for the second page holds a template of one page. With
    // the whole layout in each report, both pages would print twice.
    EXPECT_EQ(t.pages.size(), 1);
}

// The page model of a printed class: one page a pupil, his name on it, each
// card numbered from its own first page; the engine writes it as a PDF.
TEST_F(ImpressionBulletins, PagesDUneClasseEtPdf)
{
    Classe(ModeleUnePage(kImpModeleA, QStringLiteral("A")), ModeleUnePage(kImpModeleB, QStringLiteral("B")));
    // Both pupils use model A, so they are two records of one report. The later pupil is selected
    // first to show that the pages follow the selection.
    ASSERT_EQ(ComposeBulletins(Demande(0, {ids.at(2), ids.at(0)}), composition), TResultatBulletins::Compose);
    TCompositeReport &composite = composition.Composite();
    ASSERT_TRUE(composite.Prepare()) << composite.ErrorText().toStdString();
    ASSERT_EQ(composite.Pages().size(), 2u);
    // Maps a page to the index of its pupil: page 0 belongs to pupil 2 and page 1 to pupil 0.
    const int ordre[] = {2, 0};
    for (int p = 0; p < 2; ++p) {
        const TEleve *e = ecole->GetEleveById(ids.at(ordre[p]));
        QString nom, page;
        // Pieces of text with the same view name are joined before the comparison, so it does not
        // matter if the layout cut the name into several items.
        for (const TPageItem &item : composite.Pages().at(p).items) {
            if (item.viewName == QLatin1String("Eleve"))
                nom += item.text;
            if (item.viewName == QLatin1String("Page"))
                page += item.text;
        }
        EXPECT_EQ(nom, e->GetNomMajuscule() + QStringLiteral(" ") + e->PRENOM) << p;
        EXPECT_EQ(page, QStringLiteral("Page 1")) << p;
    }
    // The process number in the file name keeps two test runs at the same time from writing to one
    // file.
    const QString pdf = QDir::temp().filePath(QStringLiteral("quio_bulletins_%1.pdf").arg(QCoreApplication::applicationPid()));
    QString erreur;
    ASSERT_TRUE(WriteReportPdf(composite.Pages(), pdf, QStringLiteral("Bulletins"), &erreur)) << erreur.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    f.close();
    // The file is closed first, because Windows does not delete an open file, and removed before
    // the checks so that a failed check leaves nothing behind.
    QFile::remove(pdf);
    EXPECT_TRUE(octets.startsWith("%PDF"));
    EXPECT_GT(octets.size(), 1000);
}

// Kind 1 in a third year gives no page: nothing to show, one box. Model
// 113 prints as kind 2, for its pupil alone.
TEST_F(ImpressionBulletins, AucunBulletinEtModele113)
{
    // Model 113 goes to grid ZB, so pupil 1 is the only one it concerns. Pupils 0 and 2 keep an
    // ordinary model.
    Classe(ModeleUnePage(kImpModeleA, QStringLiteral("A")), ModeleUnePage(113, QStringLiteral("Cent treize")));
    {
        // The inner block limits this responder to the first run, so its count of boxes covers
        // that run alone.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        bool montre = false;
        // The callback stands for the preview. It sets a flag, which shows whether the run got as
        // far as displaying anything.
        EXPECT_EQ(ImprimeBulletins(Demande(1, {ids.at(0), ids.at(2)}), composition,
                                   [&montre](TCompositeReport &) { montre = true; }),
                  TResultatBulletins::Vide);
        EXPECT_FALSE(montre);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Aucun bulletin existant"));
    }
    // Uses the same composition again after the empty run. Pupil 1 is printed through model 113,
    // and pupil 0 gives no page for kind 1 in a third year, which leaves one report with one
    // record.
    ASSERT_EQ(ComposeBulletins(Demande(1, {ids.at(1), ids.at(0)}), composition), TResultatBulletins::Compose);
    ASSERT_EQ(composition.Rapports().size(), 1u);
    // A built-in template gives the report its own name, so this is not "M113".
    EXPECT_EQ(composition.Rapports().at(0)->Nom(), QStringLiteral("Bulletin1reAnneeJuin"));
    EXPECT_EQ(composition.Rapports().at(0)->Titre(), QStringLiteral("Evaluation sommative de juin"));
    EXPECT_EQ(composition.Rapports().at(0)->Count(), 1);
}

// Models 376 and 377 without the year in the degree stop the whole run.
TEST_F(ImpressionBulletins, AnneeDeFormationManquanteArreteAvantLApercu)
{
    // Model 376 goes to pupil 1, in the middle of the selection, so one pupil has already been
    // handled when the run stops.
    Classe(ModeleUnePage(kImpModeleA, QStringLiteral("A")), ModeleUnePage(376, QStringLiteral("CEFA")));
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    bool montre = false;
    // Arrete is not Vide: the run was broken off by a problem, which is different from having
    // nothing to print.
    EXPECT_EQ(ImprimeBulletins(Demande(0, {ids.at(0), ids.at(1), ids.at(2)}), composition,
                               [&montre](TCompositeReport &) { montre = true; }),
              TResultatBulletins::Arrete);
    EXPECT_FALSE(montre);
    // What was composed for pupil 0 has to go as well, so that no partial print can be shown after
    // the stop.
    EXPECT_TRUE(composition.IsEmpty());
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_TRUE(boites.Shown().at(0).text.startsWith(QStringLiteral("L'année de formation dans le degré")));
}

// A pupil whose card cannot be read is skipped with the error and his name;
// the others print.
TEST_F(ImpressionBulletins, EleveSansBulletinIgnoreAvecSonNom)
{
    Classe(ModeleUnePage(kImpModeleA, QStringLiteral("A")), ModeleUnePage(kImpModeleB, QStringLiteral("B")));
    // Removes the stored card of pupil 1 after Classe has created it, so the pupil and his class
    // definition remain and only the card is gone.
    Sql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(ids.at(1)));
    // The old school object still has the created card in memory. A new one has to read the
    // tables, where it is missing.
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    // A pupil without a card does not change the result: it is still Compose, as the two others
    // could be printed.
    ASSERT_EQ(ComposeBulletins(Demande(0, {ids.at(0), ids.at(1), ids.at(2)}), composition), TResultatBulletins::Compose);
    ASSERT_EQ(boites.Shown().size(), 1);
    const TEleve *e = ecole->GetEleveById(ids.at(1));
    EXPECT_TRUE(boites.Shown().at(0).text.startsWith(QStringLiteral("Aucun bulletin n'est assigné à cet élève ")));
    // The message ends with the name in capitals and then the first name, so the user can tell
    // which pupil of a long selection was left out.
    EXPECT_TRUE(boites.Shown().at(0).text.endsWith(QStringLiteral(" ") + e->GetNomMajuscule() + QStringLiteral(" ") +
                                                    e->PRENOM));
    // Pupil 1 was the only one on model B, so no report is opened for that model. The two records
    // left are pupils 0 and 2.
    ASSERT_EQ(composition.Rapports().size(), 1u);
    EXPECT_EQ(composition.Rapports().at(0)->Count(), 2);
}

} // namespace

namespace {

TEST(ImpressionS1, ClassesExcluesDepuis2026)
{
    // In these rows a class is excluded when its code ends in a capital "S1" and the year is 2026
    // or later. "1 DI S1" is kept in 2025 and excluded in 2026, while "S1 A" and "s1" are kept in
    // 2026.
    const struct
    {
        const char *classe;
        int annee;
        bool exclue;
    } cas[] = {{"1 DI S1", 2025, false}, {"1 DI S1", 2026, true}, {"S1", 2026, true}, {"CF4 S1", 2027, true},
               {"1 DI S2", 2026, false}, {"S1 A", 2026, false},   {"s1", 2026, false}};
    for (const auto &c : cas)
        EXPECT_EQ(EstClasseS1Exclue(QString::fromLatin1(c.classe), c.annee), c.exclue) << c.classe << " " << c.annee;
}

} // namespace

namespace {

// The demo school of 2026: its S1 pupils' cards are printed elsewhere.
class ImpressionS1Annee2026 : public ::testing::Test
{
protected:
    static constexpr int kAnneeS1 = 2026;

    // GlobalParams is copied in the initialiser list, before the body changes it, so that the
    // destructor can put the earlier values back.
    ImpressionS1Annee2026() : sauve(GlobalParams)
    {
        // The schemas are registered before the data module is created and before the school is
        // built with their tables.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = kAnneeS1});
        // Fixes the clock at 20 May 2027, in the second calendar year of the school year 2026, so
        // the result does not depend on the day the test runs.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeS1 + 1, 5, 20, 10, 0, 0));
        GlobalParams.ANNEE = kAnneeS1;
        GlobalParams.SRCINFELEV = QStringLiteral("QUIO");
    }
    ~ImpressionS1Annee2026() override
    {
        // The school is released first, while the parameters and the fixed clock it was used with
        // still hold.
        ecole.reset();
        GlobalParams = sauve;
        Clock::Reset();
    }

    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

// Two S1 pupils and one of 3G: one warning for the run, the 3G pupil printed.
TEST_F(ImpressionS1Annee2026, ElevesDeS1IgnoresAvecUnAvertissement)
{
    QList<int> ids;
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND DATE_SORTIE IS NULL "
                                   "ORDER BY ELEVE_ID")
                        .arg(kAnneeS1));
        q.Open();
        for (; !q.Eof() && ids.size() < 3; q.Next())
            ids << q.Fields(0).AsInteger();
    }
    ASSERT_EQ(ids.size(), 3);
    // The grid code of 3G is used again for S1, so one value serves the three pupils.
    const QString grille =
        FirstValue(QStringLiteral("SELECT MIN(GRILLE_CODE) FROM GRILLE WHERE CLASSE_CODE = '3G'")).toString();
    // Pupil 1 goes to 3G and the two others to S1. The printed pupil thus lies between two skipped
    // ones, and the run has to go on after the first.
    for (int i = 0; i < 3; ++i)
        ExecSql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '%1', SOUS_CLASSE = 'A', GRILLE_CODE = '%2' WHERE "
                               "ELEVE_ID = %3 AND ANNEE_SCOLAIRE = %4")
                    .arg(i == 1 ? QStringLiteral("3G") : QStringLiteral("S1"))
                    .arg(grille)
                    .arg(ids.at(i))
                    .arg(kAnneeS1));
    // S1 is made as a copy of the 3G row, with the same level and type of teaching, so the code is
    // what sets the two classes apart.
    ExecSql(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) SELECT 'S1', "
                           "DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT FROM CLASSE WHERE CLASSE_CODE = '3G'"));
    ExecSql(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) VALUES ('S1', '%1', 'S1')")
                .arg(grille));
    ExecSql(QStringLiteral("INSERT INTO SOUSCLASSE (CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, LIBELLE, ANNEE_SCOLAIRE) "
                           "SELECT 'S1', SOUS_CLASSE, IMPLANTATION, 'S1 A', ANNEE_SCOLAIRE FROM SOUSCLASSE WHERE "
                           "CLASSE_CODE = '3G' AND SOUS_CLASSE = 'A' AND ANNEE_SCOLAIRE = %1")
                .arg(kAnneeS1));
    InsereMatiere(kImpMathsMatiere);
    InsereMatieresClasse(QStringLiteral("3G"), grille, kAnneeS1, {{kImpMaths, kImpMaths, 1, 0, 0, 0, false}});
    InsereModele({kImpModeleA, QStringLiteral("A"), 0, TroisPeriodes(kAnneeS1),
                  ModeleBulletinGenerique(QStringLiteral("A")), false, false, {}});
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeS1, QString(), false, TDateTime(), std::nullopt, false);
    TClassesBulletins *definitions = ecole->GetClassesBulletins();
    // Only 3G gets a definition, and only its pupil gets a card further down. The single box
    // expected later therefore also shows that the S1 pupils caused no message about a missing
    // card.
    definitions->CreeDepuisModele(QStringLiteral("3G"), grille, ecole->GetModelesBulletins()->FindById(kImpModeleA));
    ASSERT_TRUE(definitions->Save());
    TEleve *imprime = ecole->GetEleveById(ids.at(1));
    ASSERT_NE(imprime, nullptr);
    ASSERT_NE(imprime->CreeBulletin(), nullptr);
    // Checks the setup itself. If the updates had not put these pupils in S1, the rest of the test
    // would say nothing about the rule.
    for (int i : {0, 2}) {
        const TEleve *s1 = ecole->GetEleveById(ids.at(i));
        ASSERT_NE(s1, nullptr);
        ASSERT_EQ(s1->CLASSE_CODE, QStringLiteral("S1"));
    }

    // Only the school and the selection are filled in. The kind keeps its default, and the run
    // must also work without a progress callback or a displayed card.
    TDemandeBulletins d;
    d.Ecole = ecole.get();
    for (int id : ids)
        d.Selection << QString::number(id);
    TCompositionBulletins composition;
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    ASSERT_EQ(ComposeBulletins(d, composition), TResultatBulletins::Compose);
    // Two pupils are skipped but one box is expected, so the warning belongs to the run and not to
    // the pupil.
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(boites.Shown().at(0).text,
              QStringLiteral("Les bulletins des élèves de S1 doivent être imprimés à partir du module \"Tableau de "
                             "Bord\".\r\nLes bulletins de ces élèves ne seront donc pas imprimés ici."));
    ASSERT_EQ(composition.Rapports().size(), 1u);
    ASSERT_EQ(composition.Rapports().at(0)->Count(), 1);
    // Reads the name back from the record, to show that the pupil left is the one from 3G and not
    // one of the S1 pupils.
    EXPECT_EQ(ReportFieldValue(composition.Rapports().at(0)->Enregistrement(0), QStringLiteral("NOMELEVE")),
              imprime->GetNomMajuscule());
}

} // namespace
