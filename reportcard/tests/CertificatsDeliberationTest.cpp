// The certificate panel's lines, the annex of an attestation, the restriction
// and free-pupil texts, and the attestation and decision documents of the
// deliberation fixture read from their builders' walks.

#include "reportcard/CertificatsDeliberation.h"
#include "reportcard/AnnexesDecision.h"
#include "reportcard/tests/DeliberationTestBase.h"

#include "core/base/TDateTime.h"
#include "documents/ReportFields.h"
#include "internships/Class_Diplomes.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportPage.h"

#include <gtest/gtest.h>

#include <map>

namespace certificatstest {

// ---------------------------------------------------------------- panel

struct CasPanneau
{
    const char *nom;
    // Certificate type numbers, turned into a bit mask by the test.
    QList<int> typesPermis;
    bool article45;
    int typeEnseignement;
    // Types in the order the panel gives them; QList equality depends on order as well as content.
    QList<int> attendus;
};

// Only the permitted types, article 45 and the teaching type vary here. With all ten types
// permitted, teaching type 5 gives 4, 5, 6 without article 45 and 6, 7, 9, 10 with it, while
// teaching type 2 keeps 4 to 7 and gains 9 and 10. A type missing from the parameters is not
// shown, so an empty mask gives no line.
TEST(CertificatsPanneau, TypesShownByTeachingTypeAndArticle45)
{
    const QList<int> tous = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const CasPanneau cas[] = {
        {"CEFA article 45", tous, true, 5, {6, 7, 9, 10}},
        {"CEFA sans article 45", tous, false, 5, {4, 5, 6}},
        {"professionnel", tous, false, 2, {4, 5, 6, 7}},
        {"professionnel article 45", tous, true, 2, {4, 5, 6, 7, 9, 10}},
        {"paramètres limités", {2, 3, 5, 8}, false, 3, {5}},
        {"aucun paramètre", {}, true, 5, {}},
    };
    for (const CasPanneau &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TContextePanneauCertificats p;
        // Bit t stands for type t: the limited case {2, 3, 5, 8} becomes 4 + 8 + 32 + 256 = 300.
        for (int t : c.typesPermis)
            p.TypesPermis |= 1u << t;
        // The same two results are allowed for every type, so that parameter cannot explain a
        // difference between types.
        p.ResultatPermis = [](int, int r) { return r == 1 || r == 4; };
        p.Article45 = c.article45;
        p.TypeEnseignement = c.typeEnseignement;
        p.Niveau = 6;
        p.AnneeScolaire = 2024;
        QList<int> types;
        for (const TLigneCertificat &l : LignesCertificats(p))
            types << l.Type;
        EXPECT_EQ(types, c.attendus);
    }
}

// Visible, enabled and checked are three separate answers for each button. In session 2 with a
// stored session 1 result of 3, button 3 is visible, disabled and checked at once. With a stored
// result of 1 instead, only button 1 is visible, yet button 3 is still reported as disabled.
TEST(CertificatsPanneau, ButtonsFollowTheResultParametersAndTheStoredCertificate)
{
    // One stored certificate is shared by the cases; its result and session are overwritten at the
    // start of each pass.
    TDiplome stocke;
    stocke.TYPE_CERTIFICAT = 4;
    stocke.TYPE_RESULTAT = 3;
    stocke.TYPE_SESSION = 1;
    struct Cas
    {
        const char *nom;
        int session, niveau, annee, modele;
        // A stored result of 0 stands for no stored certificate: the lookup below then returns
        // null.
        int resultatStocke, sessionStockee;
        QList<int> visibles;     // results of visible buttons
        QList<int> inactifs;     // results of disabled buttons
        int coche;               // 0: none
    } cas[] = {
        {"session 1", 1, 6, 2024, 0, 3, 1, {1, 3, 4}, {}, 3},
        {"session 2: Ajourné disabled", 2, 6, 2024, 0, 3, 1, {1, 3, 4}, {3}, 3},
        {"session 2 after a June decision: that result only", 2, 6, 2024, 0, 1, 1, {1}, {3}, 1},
        {"level 6 from 2025", 1, 6, 2025, 0, 0, 0, {1, 3, 4}, {3}, 0},
        {"level 7 with a PEQ model", 1, 7, 2024, 352, 0, 0, {1, 3, 4}, {3}, 0},
        {"level 7 with a CPU model", 1, 7, 2024, 320, 0, 0, {1, 3, 4}, {}, 0},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        stocke.TYPE_RESULTAT = static_cast<std::uint8_t>(c.resultatStocke);
        stocke.TYPE_SESSION = static_cast<std::uint8_t>(c.sessionStockee);
        TContextePanneauCertificats p;
        // Only type 4 is permitted, so the panel must hold exactly one line.
        p.TypesPermis = 1u << 4;
        p.ResultatPermis = [](int t, int r) { return t == 4 && (r == 1 || r == 3 || r == 4); };
        // Hands out the address of the local certificate, which outlives the context built in each
        // pass.
        p.Diplome = [&](int t) -> const TDiplome * { return t == 4 && c.resultatStocke ? &stocke : nullptr; };
        p.TypeEnseignement = 2;
        p.Session = c.session;
        p.Niveau = c.niveau;
        p.AnneeScolaire = c.annee;
        p.Modele = c.modele;
        const QList<TLigneCertificat> lignes = LignesCertificats(p);
        // Stops here if the line is missing, since the loop reads lignes[0].
        ASSERT_EQ(lignes.size(), 1);
        QList<int> visibles, inactifs;
        // Stays 0 when no button is checked, which is what the cases without a stored certificate
        // expect.
        int coche = 0;
        for (const TBoutonCertificat &b : lignes[0].Boutons) {
            if (b.Visible)
                visibles << b.Resultat;
            if (!b.Actif)
                inactifs << b.Resultat;
            if (b.Coche)
                coche = b.Resultat;
        }
        EXPECT_EQ(visibles, c.visibles);
        EXPECT_EQ(inactifs, c.inactifs);
        EXPECT_EQ(coche, c.coche);
    }
}

// Several results share a colour: 1, 14 and 17 are the same green under different captions.
// Numbers outside the known results, here 0 and 18, give an empty caption and black instead of
// failing.
TEST(CertificatsPanneau, CaptionsAndColours)
{
    const struct
    {
        int r;
        const char *libelle;
        QColor couleur;
    } cas[] = {{1, "Obtenu", QColor(0, 128, 0)},   {2, "AOB", QColor(255, 128, 0)},
               {3, "Ajourné", QColor(128, 128, 128)}, {4, "Pas obtenu", QColor(255, 0, 0)},
               {14, "2C PIA", QColor(0, 128, 0)},  {17, "Obtenu ap. analyse", QColor(0, 128, 0)},
               {0, "", QColor(Qt::black)},           {18, "", QColor(Qt::black)}};
    for (const auto &c : cas) {
        // The expected captions contain accents, so they are decoded as UTF-8 before the
        // comparison.
        EXPECT_EQ(LibelleResultatCertificat(c.r), QString::fromUtf8(c.libelle)) << c.r;
        EXPECT_EQ(CouleurResultatCertificat(c.r), c.couleur) << c.r;
    }
    EXPECT_EQ(NomTypeCertificatPanneau(9), QStringLiteral("attestation de comp. prof. 2e degré"));
    // Type 8 has no panel name, so its name is empty.
    EXPECT_TRUE(NomTypeCertificatPanneau(8).isEmpty());
}

// ---------------------------------------------------------------- texts

TEST(CertificatsTextes, AnnexCodeRules)
{
    // Each row isolates one rule. Rows sharing a class code differ by decision or year: "1 D4 3C
    // P" gives 47 for decision 1 but the ordinary OC for decision 4, and "1 DQ 6 TQ" gives OA in
    // 2022 and nothing in 2023.
    const struct
    {
        int niveau;
        const char *classe;
        int decision, typeEns, annee;
        // An empty code means that the decision gives no annex.
        const char *code;
    } cas[] = {
        {5, "5G", 1, 1, 2024, "OA"},
        {5, "5G", 2, 1, 2024, "OB"},
        {5, "5G", 4, 1, 2024, "OC"},
        {5, "5G", 13, 1, 2024, "39"},
        {5, "5G", 23, 1, 2024, "OA"},
        {5, "5G", 3, 1, 2024, ""},
        {2, "2G", 1, 1, 2024, ""},               // first degree: no annex from the decision
        {5, "R D3 5 P", 1, 5, 2024, "OACEFA"},   // CEFA overrides
        {5, "R D3 5 P", 2, 5, 2024, "Cefa2"},
        {5, "R D3 5 P", 4, 5, 2024, "OCCEFA"},
        {3, "1 D4 3C P", 1, 2, 2024, "47"},
        {3, "1 D4 3C P", 4, 2, 2024, "OC"},
        {3, "1 D4 2 P", 1, 2, 2024, "45"},
        {6, "1 DQ 6 TQ", 1, 3, 2023, ""},        // emptied after 2022
        {6, "1 DQ 6 TQ", 1, 3, 2022, "OA"},      // 2022 itself is neither
        {4, "1 DQ 4 P", 1, 2, 2021, ""},         // emptied before 2022
        {4, "1 DQ 4 P", 1, 2, 2023, "OA"},
    };
    for (const auto &c : cas) {
        // The rows have no label of their own, so class, decision and year identify the one that
        // fails.
        SCOPED_TRACE(std::string(c.classe) + " " + std::to_string(c.decision) + " " + std::to_string(c.annee));
        TEntreeAnnexe e;
        e.Niveau = c.niveau;
        e.ClasseCode = QString::fromUtf8(c.classe);
        e.TypeResultat = c.decision;
        e.TypeEnseignement = c.typeEns;
        e.AnneeScolaire = c.annee;
        EXPECT_EQ(CodeAnnexeDecision(e), QString::fromUtf8(c.code));
    }
}

// Five restriction slots are filled with a repeat, a text that is the beginning of another, and
// one without a form-section. "Math" must be kept although "Mathématiques" already contains it, so
// duplicates have to be judged on whole items and not by searching the joined text.
TEST(CertificatsTextes, RestrictionsKeepEachWholeItemOnce)
{
    tEtudeEleve e;
    const char *textes[] = {"Mathématiques", "Math", "Mathématiques", "Sciences", "Latin"};
    // Parallel to the texts: slot i of one array goes with slot i of the other.
    const int sections[] = {1, 4, 1, 0, 6};
    for (int i = 0; i < 5; ++i) {
        e.RESTRICTION_N[i] = QString::fromUtf8(textes[i]);
        e.RESTRICTION_N_FORMESECTION[i] = sections[i];
    }
    // "Sciences" has no form-section: left out.
    EXPECT_EQ(TexteRestrictionsRetenues(e), QStringLiteral("Mathématiques, Math, Latin"));
    // The codes 1, 4 and 6 give three forms but only two sections, so a section shared by two
    // codes is named once.
    EXPECT_EQ(TexteRestrictionsSections(e), QStringLiteral("transition, qualification"));
    EXPECT_EQ(TexteRestrictionsFormes(e), QStringLiteral("général, technique, professionnel"));
    // A study without restrictions gives an empty text, with no stray separator.
    EXPECT_TRUE(TexteRestrictionsRetenues(tEtudeEleve()).isEmpty());
}

TEST(CertificatsTextes, OfficialClassPhrases)
{
    EXPECT_EQ(ClasseOfficielle2(QStringLiteral("1 D1 2DS")), QStringLiteral("l'année différenciée supplémentaire"));
    EXPECT_EQ(ClasseOfficielle2(QStringLiteral("G13")),
              QStringLiteral("l'année complémentaire organisée à l'issue de la deuxième année"));
    // A class without a phrase of its own gives a single space, not an empty string; callers
    // testing for emptiness would miss it.
    EXPECT_EQ(ClasseOfficielle2(QStringLiteral("3G")), QStringLiteral(" "));
    EXPECT_EQ(ClasseOfficielle(QStringLiteral("X"), 2, 6), QStringLiteral("la deuxième année commune"));
    // Class code and level are those of the call above; only the last argument goes from 6 to 7,
    // and that alone changes the phrase.
    EXPECT_EQ(ClasseOfficielle(QStringLiteral("X"), 2, 7),
              QStringLiteral("l'année supplémentaire organisée à l'issue du premier degré"));
    EXPECT_EQ(ClasseOfficielle(QStringLiteral("S20"), 5, 1),
              QStringLiteral("la troisième année de différenciation et d'orientation"));
    EXPECT_EQ(ClasseOfficielle(QStringLiteral("3G"), 3, 1), QStringLiteral(" "));
}

// Two texts come from the same dates but do not always agree. For a pupil still present on 2 May,
// the attendance line runs to the last school day, 30 June, while the attestation's end date is 2
// May. On 25 June both give 30 June. For a pupil who left on 11 April both give that date.
TEST(CertificatsTextes, FreePupilAttendance)
{
    const TDateTime libre = TDateTime::EncodeDate(2025, 2, 3);
    const TDateTime dernier = TDateTime::EncodeDate(2025, 6, 30);
    // The start of the line is the same in every case that has one, since the date the pupil
    // became free is fixed.
    const QString debut = QStringLiteral("-         d'élève régulièrement inscrit, du 3 février 2025 au ");
    const struct
    {
        const char *nom;
        // A default TDateTime stands for a pupil who has not left.
        TDateTime sortie;
        bool courante;
        // The current date is an input, so the expected texts do not depend on the day the test
        // runs.
        TDateTime aujourdhui;
        // Both are empty when the pupil of the current year leaves on the last day; the same exit
        // in a past year gives both texts.
        QString ligne, fin;
    } cas[] = {
        {"left in April", TDateTime::EncodeDate(2025, 4, 11), true, TDateTime::EncodeDate(2025, 5, 2),
         debut + QStringLiteral("11 avril 2025"), QStringLiteral("11 avril 2025")},
        {"still there in May", TDateTime(), true, TDateTime::EncodeDate(2025, 5, 2),
         debut + QStringLiteral("30 juin 2025"), QStringLiteral("2 mai 2025")},
        {"still there after 20 June", TDateTime(), true, TDateTime::EncodeDate(2025, 6, 25),
         debut + QStringLiteral("30 juin 2025"), QStringLiteral("30 juin 2025")},
        {"current year, left on the last day", dernier, true, TDateTime::EncodeDate(2025, 6, 25), QString(),
         QString()},
        {"past year, left on the last day", dernier, false, TDateTime::EncodeDate(2026, 1, 5),
         debut + QStringLiteral("30 juin 2025"), QStringLiteral("30 juin 2025")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TPresenceLibre p;
        p.DateLibre = libre;
        p.DateSortie = c.sortie;
        p.DernierJour = dernier;
        p.AnneeCourante = c.courante;
        p.Aujourdhui = c.aujourdhui;
        const TTextesLibre t = TextesEleveLibre(p);
        EXPECT_EQ(t.TexteEleveLibre, c.ligne);
        EXPECT_EQ(t.DateFinAttestation, c.fin);
    }
}

TEST(CertificatsTextes, EveryAnnexNameGetsItsFamilyLayout)
{
    TFrmAnnexes2023 annexes;
    TFrmAnnexes decisions;
    InstalleModelesAnnexes(annexes);
    InstalleModelesAnnexes(decisions);
    // The list type is spelled out because the two addresses have different types, from which a
    // common element type could not be deduced.
    for (TModelesAnnexes *m : std::initializer_list<TModelesAnnexes *>{&annexes, &decisions})
        for (const QString &nom : m->Noms()) {
            const TReportTemplate *t = m->FindReport(nom);
            // Stops the test on an unknown name, because the pointer is dereferenced just below.
            ASSERT_NE(t, nullptr) << nom.toStdString();
            EXPECT_FALSE(t->pages.isEmpty()) << nom.toStdString();
            // Several names can share one layout, so the template must carry the name it was asked
            // for and not that of its family.
            EXPECT_EQ(t->name, nom);
        }
    // The decision pages' group gets the decision page, the others the attestation.
    EXPECT_EQ(decisions.FindReport(QStringLiteral("Bul6"))->title, QStringLiteral("Décision de fin d'année"));
    EXPECT_EQ(decisions.FindReport(QStringLiteral("Decision3eDegre"))->title, QStringLiteral("Décision de fin d'année"));
    EXPECT_EQ(decisions.FindReport(QStringLiteral("AOA"))->title, QStringLiteral("Attestation d'orientation"));
    EXPECT_EQ(annexes.FindReport(QStringLiteral("ALibre"))->title, QStringLiteral("Attestation d'orientation"));
}

// ---------------------------------------------------------------- documents

class CertificatsDocuments : public DeliberationTestBase
{
protected:
    // Sets the context up as of 25 June 2025 in session 1; tests change only what they need. The
    // school is held as a plain pointer taken from the fixture, so a test that calls Charge must
    // set it again.
    CertificatsDocuments()
    {
        c.Ecole = ecole.get();
        c.Session = 1;
        c.Aujourdhui = TDateTime::EncodeDate(2025, 6, 25);
        // Warnings are collected instead of shown, so a test can check their text or their
        // absence.
        c.Avertit = [this](const QString &t) { avertissements << t; };
    }

    // Each document's template and its walk, prepared.
    std::map<QString, TReportWalkStep> Prepare(TDocumentsDeliberation &run)
    {
        // Keyed by the pupil's name, so two documents for the same name would leave only the later
        // one.
        std::map<QString, TReportWalkStep> etapes;
        for (int i = 0; i < run.Count(); ++i) {
            TNewRapport &r = run.Rapport(i);
            // Recording is turned on before Prepare, because the steps read below are those of
            // that pass.
            r.Walk().SetEnabled(true);
            EXPECT_TRUE(r.Report().Prepare()) << r.Report().ErrorText().toStdString();
            const QVector<TReportWalkStep> s = r.Walk().StepsOf(QStringLiteral("EnTete"));
            // Only the first header step is kept; a document without one gets no entry, and a
            // later at() on its name throws.
            if (!s.isEmpty())
                etapes[ReportFieldValue(run.Arbre(i).Node(0).Values, QStringLiteral("NomEleve"))] = s.first();
        }
        return etapes;
    }

    // Keeps the order of the roles, which the tests rely on when they read documents by index.
    QList<TEleve *> Eleves(std::initializer_list<const char *> roles) const
    {
        QList<TEleve *> l;
        for (const char *r : roles)
            l << Eleve(r);
        return l;
    }

    TContexteCertificats c;
    QStringList avertissements;
};

TEST_F(CertificatsDocuments, AttestationTemplatesFollowDecisionsAndSessions)
{
    TDocumentsDeliberation run;
    // Six pupils in, four documents out: the admitted, restricted, refused and free pupils each
    // get one.
    const int n = ImprimeCertificats(c, Eleves({"3G.admis", "3G.aob", "3G.refuse", "3G.ajourne", "4G.admisSeptembre",
                                                 "4G.libre"}),
                                     QString(), 0, false, run);
    // The warnings are printed on failure, since an unexpected one usually explains a missing
    // document.
    ASSERT_TRUE(avertissements.isEmpty()) << avertissements.join(QLatin1Char('\n')).toStdString();
    // The postponed pupil has no annex; the September pupil waits for session 2;
    // the free pupil without decision prints whatever the session.
    ASSERT_EQ(n, 4);
    QStringList noms;
    for (int i = 0; i < run.Count(); ++i)
        noms << run.Rapport(i).Name();
    // The documents follow the order of the pupils given, which is what makes the fixed indexes
    // below valid.
    EXPECT_EQ(noms, (QStringList{"AOA", "AOB", "AOC", "ALibre"}));

    const std::map<QString, TReportWalkStep> etapes = Prepare(run);
    // This reads what the layout asked for during its walk, whereas the tree checks below read
    // what the builder stored.
    const TReportWalkStep &admis = etapes.at(Eleve("3G.admis")->NOM);
    EXPECT_EQ(admis.Value(QStringLiteral("NomEcoleOfficiel")), QStringLiteral("Athénée du Val"));
    EXPECT_EQ(admis.Value(QStringLiteral("AnneeScolaire")), QStringLiteral("2024"));
    const TReportDataTree &arbre = run.Arbre(0);
    EXPECT_EQ(ReportFieldValue(arbre.Node(0).Values, QStringLiteral("PrenomEleve")), Eleve("3G.admis")->PRENOM);
    EXPECT_EQ(ReportFieldValue(arbre.Node(0).Values, QStringLiteral("CodeClasse")), QStringLiteral("3G"));
    EXPECT_EQ(ReportFieldValue(arbre.Node(0).Values, QStringLiteral("SousReserve")), QStringLiteral("0"));
    // Session 1, no picker: the report-card end of year (10 July from 2023 on).
    EXPECT_EQ(ReportFieldValue(arbre.Variables, QStringLiteral("DateSignature")), QStringLiteral("10 juillet 2025"));
    EXPECT_EQ(ReportFieldValue(arbre.Variables, QStringLiteral("DateSignatureCefa")), QStringLiteral("30 juin 2025"));

    const TReportDataTree &aob = run.Arbre(1);
    EXPECT_FALSE(ReportFieldValue(aob.Node(0).Values, QStringLiteral("Restriction1")).isEmpty());
    // Index 3 is the free pupil, the last of the four documents.
    const TReportDataTree &libre = run.Arbre(3);
    EXPECT_TRUE(ReportFieldValue(libre.Node(0).Values, QStringLiteral("TexteEleveLibre"))
                    .startsWith(QStringLiteral("-         d'élève régulièrement inscrit, du ")));
    EXPECT_FALSE(ReportFieldValue(libre.Node(0).Values, QStringLiteral("DateFinAttestation")).isEmpty());
}

TEST_F(CertificatsDocuments, FilterSessionTwoAndAttestationAnnex)
{
    {
        TDocumentsDeliberation run;
        // The filter is compared with the annex code, not with the template's name: "OB" keeps the
        // pupil whose document is named AOB.
        EXPECT_EQ(ImprimeCertificats(c, Eleves({"3G.admis", "3G.aob"}), QStringLiteral("OB"), 0, false, run), 1);
        ASSERT_EQ(run.Count(), 1);
        EXPECT_EQ(run.Rapport(0).Name(), QStringLiteral("AOB"));
    }
    {
        c.Session = 2;
        TDocumentsDeliberation run;
        // The reverse of session 1: the June decision is left out and the September one is
        // printed.
        EXPECT_EQ(ImprimeCertificats(c, Eleves({"3G.admis", "4G.admisSeptembre"}), QString(), 0, false, run), 1);
        ASSERT_EQ(run.Count(), 1);
        const QStringList &v = run.Arbre(0).Variables;
        // In session 2 both signature dates are the same, unlike session 1, where they are 10 July
        // and 30 June.
        EXPECT_EQ(ReportFieldValue(v, QStringLiteral("DateSignature")), QStringLiteral("15 septembre 2025"));
        EXPECT_EQ(ReportFieldValue(v, QStringLiteral("DateSignatureCefa")), QStringLiteral("15 septembre 2025"));
    }
    {
        // Decision 26 has no annex of its own: the attestation's annex names the
        // template, which the holder does not have: skipped silently.
        c.Session = 1;
        TDocumentsDeliberation run;
        EXPECT_EQ(ImprimeCertificats(c, Eleves({"5G.rapport"}), QString(), 0, false, run), 0);
        EXPECT_TRUE(avertissements.isEmpty());
    }
}

// The decision of this pupil has no annex code, so the number stored on the attestation takes its
// place, both for choosing the template and for the filter. "23" gives the document A23, "OB"
// excludes the pupil, and naming the attestation explicitly gives the same single document.
TEST_F(CertificatsDocuments, TheAttestationsAnnexNamesTheTemplate)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("UPDATE ATTESTATIONS SET NUMERO_ANNEXE = '23' WHERE ATTESTATION_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(fixture.annexAttestationId);
    q.ExecSQL();
    // The change was made directly in the database, so the model has to be reloaded before the
    // builder can see it.
    Charge();
    c.Ecole = ecole.get();
    const struct
    {
        QString filtre;
        int attestation;
        int documents;
    } cas[] = {{QString(), 0, 1}, {QStringLiteral("23"), 0, 1}, {QStringLiteral("OB"), 0, 0},
               {QStringLiteral("23"), fixture.annexAttestationId, 1}};
    for (const auto &k : cas) {
        SCOPED_TRACE(k.filtre.toStdString() + " " + std::to_string(k.attestation));
        TDocumentsDeliberation run;
        EXPECT_EQ(ImprimeCertificats(c, Eleves({"5G.rapport"}), k.filtre, k.attestation, false, run), k.documents);
        // The "OB" case expects no document, so there is no report to look at.
        if (run.Count() == 1) {
            EXPECT_EQ(run.Rapport(0).Name(), QStringLiteral("A23"));
            ASSERT_TRUE(run.Rapport(0).Report().Prepare()) << run.Rapport(0).Report().ErrorText().toStdString();
        }
    }
}

// A refused pupil does not stop the run: the second pupil still gets a document, and exactly one
// warning is raised for the first.
TEST_F(CertificatsDocuments, ArticleFortyFiveWithoutTrainingYearIsRefused)
{
    // Used only for its identifier before the reload; the checks afterwards look the pupil up
    // again instead of keeping this pointer.
    TEleve *e = Eleve("3G.admis");
    TQuery q(DataModule1->DBItm);
    // Limited to the fixture's school year, so the pupil's studies of other years keep their flag.
    q.SQL().Add(QStringLiteral("UPDATE ETUDES SET FLG_ARTICLE45 = 1 WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = "
                               ":iAnnee"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(e->ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(fixture.year);
    q.ExecSQL();
    Charge();
    c.Ecole = ecole.get();
    TDocumentsDeliberation run;
    EXPECT_EQ(ImprimeCertificats(c, Eleves({"3G.admis", "3G.aob"}), QString(), 0, false, run), 1);
    ASSERT_EQ(avertissements.size(), 1);
    // The whole message is compared, including the pupil's name, the class label and the line
    // break between its two sentences.
    EXPECT_EQ(avertissements[0], QStringLiteral("L'année de formation dans le degré n'est pas définie pour l'élève ") +
                                     Eleve("3G.admis")->GetNomPrenom() + QStringLiteral(" : Classe ") +
                                     Eleve("3G.admis")->Classe->GetLibelle() +
                                     QStringLiteral("\r\nVeuillez définir cette année dans la fiche signalétique "
                                                    "de l'élève."));
}

TEST_F(CertificatsDocuments, DecisionPagesListPostponedSubjects)
{
    TDocumentsDeliberation run;
    // Three pupils but two pages: the September pupil has no decision for session 1.
    EXPECT_EQ(ImprimeDecisionsFinAnnee(c, Eleves({"3G.ajourne", "3G.admis", "4G.admisSeptembre"}), false, run), 2);
    ASSERT_EQ(run.Count(), 2);
    // Refers to the tree inside the run, which stays alive until the end of the test.
    const QStringList &ajourne = run.Arbre(0).Node(0).Values;
    const QStringList lignes =
        ReportFieldValue(ajourne, QStringLiteral("MatiereAjourne")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_FALSE(lignes[0].endsWith(QStringLiteral(" (différé)")));
    EXPECT_FALSE(lignes[1].endsWith(QStringLiteral(" (différé)")));
    // The deferred subject comes after the ordinary postponed ones, and only it carries the
    // suffix.
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral(" (différé)")));
    EXPECT_EQ(ReportFieldValue(ajourne, QStringLiteral("Resultat")), QStringLiteral("3"));
    // A June decision without postponement lists nothing.
    EXPECT_TRUE(ReportFieldValue(run.Arbre(1).Node(0).Values, QStringLiteral("MatiereAjourne")).isEmpty());
    EXPECT_EQ(ReportFieldValue(run.Arbre(1).Variables, QStringLiteral("Session")), QStringLiteral("1"));
    for (int i = 0; i < run.Count(); ++i) {
        // As in Prepare, recording must be on before the report is prepared; here the body step is
        // wanted instead of the header.
        run.Rapport(i).Walk().SetEnabled(true);
        ASSERT_TRUE(run.Rapport(i).Report().Prepare()) << run.Rapport(i).Report().ErrorText().toStdString();
        const QVector<TReportWalkStep> corps = run.Rapport(i).Walk().StepsOf(QStringLiteral("Corps"));
        ASSERT_EQ(corps.size(), 1);
        // The decision page's layout, not the attestation's.
        EXPECT_EQ(corps[0].Value(QStringLiteral("Resultat")), i == 0 ? QStringLiteral("3") : QStringLiteral("1"));
        // A field of the attestation that this page must never ask for, which tells the two
        // layouts apart even though they share the Resultat value.
        EXPECT_FALSE(corps[0].Asked(QStringLiteral("OrientationEtude")));
    }
    // Both pages are also gathered in the composite, one report for each pupil printed.
    EXPECT_EQ(run.Composite().Reports().size(), 2);
}

// The first setting and the image stay the same on both passes, so the change from no picture to
// one comes from the second setting alone.
TEST_F(CertificatsDocuments, DecisionPagesCarryTheSignatureOnlyWhenBothSettingsAreOn)
{
    QImage signature(40, 20, QImage::Format_RGB32);
    signature.fill(Qt::red);
    GlobalParams.Signature = signature;
    for (const bool seconde : {false, true}) {
        SCOPED_TRACE(seconde);
        // These settings are global, so they are written on every pass, before the document is
        // built.
        GlobalParams.SIGNATU_ON = true;
        GlobalParams.SIGNATURE2 = seconde;
        TDocumentsDeliberation run;
        ASSERT_EQ(ImprimeDecisionsFinAnnee(c, Eleves({"3G.admis"}), false, run), 1);
        ASSERT_TRUE(run.Rapport(0).Report().Prepare()) << run.Rapport(0).Report().ErrorText().toStdString();
        int images = 0;
        for (const TReportPage &page : run.Rapport(0).Report().Pages())
            for (const TPageItem &item : page.items)
                images += item.kind == TPageItemKind::Picture && !item.image.isNull();
        EXPECT_EQ(images, seconde ? 1 : 0);
    }
}

// Both pupils have only June decisions, so session 2 gives a count of zero and an empty run, not
// blank pages.
TEST_F(CertificatsDocuments, NoDecisionOfTheSessionGivesNoPage)
{
    c.Session = 2;
    TDocumentsDeliberation run;
    EXPECT_EQ(ImprimeDecisionsFinAnnee(c, Eleves({"3G.ajourne", "3G.admis"}), false, run), 0);
    EXPECT_EQ(run.Count(), 0);
}

} // namespace certificatstest
