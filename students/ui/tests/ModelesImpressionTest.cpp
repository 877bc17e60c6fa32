// The record window's own documents, printed for the demo school: each page
// holds the document's title, the pupil's values, the letterhead and the
// signature where the document has them, all inside the printable area.

#include "students/ui/tests/EtudiantFixture.h"

#include "absences/AbsencesSchema.h"
#include "core/base/DateRoutines.h"
#include "documents/DocumentLayout.h"
#include "documents/ModelesDocumentsQuio.h"
#include "documents/ReportListsSchema.h"
#include "documents/TNewRapport.h"
#include "documents/WordModelsSchema.h"
#include "documents/tests/PrintableArea.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "students/ui/Etudiant_Impression.h"

#include <QDir>
#include <QTreeWidget>

using namespace etudianttest;

namespace {

// Builds the pupil documents for a demo school, lays them out and reads the pages back:
// attestations, matricule registers, the identification list and the access letter. A test fills a
// data tree, joins it to the layout that ModeleImpressionEtudiant() returns, prepares the report,
// then looks for the tree's own values in the page text. Attestations and registers are also
// exported as PDF. The last test covers how a layout stored by the school takes the place of the
// built-in one.
struct ModelesImpressionSchemas
{
    // These schemas are registered from a base class so that this happens before EtudiantFixture
    // is built.
    ModelesImpressionSchemas()
    {
        RegisterWordModelsSchema();
        RegisterAbsencesSchema();
        RegisterReportListsSchema();
    }
};

// A page's text runs joined, blanks folded: a value wrapped over two lines
// or justified word by word reads whole.
QString TextePage(const TReportPage &page)
{
    QStringList runs;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text)
            runs << item.text;
    return runs.join(QLatin1Char(' ')).simplified();
}

// Returns an empty string both for a field that is not there and for one without a value; the
// callers treat the two alike, as something that should not be printed.
QString ChampModele(const QTreeWidgetItem *item, const QString &nom)
{
    for (const QString &f : ReportItemFields(item))
        if (f.startsWith(nom + QLatin1Char('=')))
            return f.mid(nom.size() + 1);
    return QString();
}

// Lists the texts that leave a frame 36 units inside the page edges. An empty list means the page
// is well laid out, and otherwise the entries serve as the failure message.
QStringList HorsZone(const std::vector<TReportPage> &pages)
{
    return TextsOutside(pages, [](const TReportPage &page) {
        return QRectF(36, 36, page.size.width() - 72, page.size.height() - 72);
    });
}

// The schema base is listed before the fixture because C++ builds bases in that order.
class ModelesImpression : private ModelesImpressionSchemas, public EtudiantFixture
{
protected:
    // The head is a woman: her title must say so.
    void SetUp() override
    {
        MakeMain();
        // The value 2 is what makes the signature read "La Directrice"; the attestation test
        // checks that it is read back before relying on it.
        DataModule1->SetParameter(QStringLiteral("DIR_TITRE"), QStringLiteral("2"));
    }
    // Writes the PDF next to the test program, replacing nothing in the checks: a failed export
    // fails the test, but the content of the file is not examined.
    void Garde(TReportDocument &document, const QString &fichier)
    {
        const QString dossier = QCoreApplication::applicationDirPath();
        EXPECT_TRUE(document.ExportPdf(QDir(dossier).filePath(fichier)));
    }
    // Shared by the cases of a test, so each case clears it before filling it again.
    QTreeWidget arbre;
};

// Runs the regular, partial and free-pupil attestations, and checks that a value in the tree is
// printed and that an empty one leaves no caption behind.
TEST_F(ModelesImpression, AttestationsAreWholeDocuments)
{
    // value() does not read out of range on a short list, and the ASSERT below stops the test
    // before a null pupil is used.
    TEleve *present = Pupil(school.studentIds.value(0));
    TEleve *sorti = Pupil(school.leftIds.value(0));
    TEleve *libre = Pupil(school.studentIds.value(1));
    ASSERT_TRUE(present && sorti && libre);
    // The second pupil is turned into a free pupil through a changed copy of the study data,
    // written back with SetEtude(). The exit date is cleared so that the pupil still counts as
    // present.
    tEtudeEleve etude = libre->GetEtude();
    etude.FlgDateLibre = true;
    etude.DATE_LIBRE = main->Ecole()->GetDateDebutAnnee() + 30.0;
    etude.DATE_SORTIE = TDateTime();
    libre->SetEtude(etude);
    const TValeursEcole valeurs = LitValeursEcole();
    ASSERT_EQ(valeurs.DirTitre, 2);
    // A date 60 days into the school year stands for today, so the result does not depend on the
    // day the test runs. It falls 30 days after the pupil became free.
    const TDateTime aujourdhui = main->Ecole()->GetDateDebutAnnee() + 60.0;

    // The values each attestation states, besides the pupil's identity.
    const QStringList communs{"DateInscription", "AnneeEtude", "FormeEnseignement", "OrientationEtude", "Section"};
    // A CEFA pupil's cooperating school and a DASPA pupil, as the code sets them for such classes.
    const QStringList cooperante{"NomEcoleCooperante=Athénée royal de Jambes", "AdresseEcoleCooperante=Rue de Dave 10",
                                 "CodePostalEcoleCooperante=5100", "CommuneEcoleCooperante=Jambes",
                                 "EleveDaspa=1", "AnneeEtude=troisième année", "Section=Qualification"};
    struct Cas
    {
        const char *nom;
        TAttestation sorte;
        bool absences;
        TEleve *eleve;
        QString titre;
        QStringList champs;
        QString pdf;
        // `poses` are "name=value" pairs written over the tree once it is built, and `phrases` are
        // extra texts to expect. Both default to empty, so most rows omit them.
        QStringList poses = {};
        QStringList phrases = {};
    } cas[] = {
        {"régulière", TAttestation::Reguliere, false, present, "Attestation de fréquentation régulière",
         communs + QStringList{"DateDebutAnnee", "AnneeScolaire", "Fase"}, "attestation-reguliere.pdf"},
        {"régulière, DASPA et école coopérante", TAttestation::Reguliere, false, present,
         "Attestation de fréquentation régulière", communs, "attestation-reguliere-cefa.pdf", cooperante,
         {"École coopérante : Athénée royal de Jambes, Rue de Dave 10, 5100 Jambes",
          "primo-arrivants (DASPA)"}},
        {"partielle", TAttestation::Partielle, false, sorti, "Attestation de fréquentation partielle",
         communs + QStringList{"DateSortie", "TotAbsEcole", "TotAbs"}, "attestation-partielle.pdf"},
        {"élève libre", TAttestation::Libre, false, libre, "Attestation de fréquentation élève libre",
         communs + QStringList{"DateDebutAnnee", "AnneeScolaire", "DateLibre", "TexteEleveLibre",
                               "DateFinAttestation"},
         "attestation-libre.pdf"},
        {"élève libre, absences", TAttestation::Libre, true, libre, "Attestation de fréquentation élève libre",
         communs + QStringList{"DateLibre", "DateLibreReelle", "TexteEleveLibre"}, "attestation-libre-absences.pdf"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        arbre.clear();
        // The builder fills the tree and also returns the title, the layout's name and the
        // variables, which the report below takes as they are.
        const TAttestationConstruite a = ConstruitAttestation(&arbre, c.sorte, c.absences, true, {c.eleve},
                                                              *main->Ecole(), valeurs, aujourdhui);
        ASSERT_EQ(arbre.topLevelItemCount(), 1) << a.Avertissement.toStdString();
        // The overrides go in before the report is prepared. Each is cut at its first "=":
        // "EleveDaspa=1" sets the field EleveDaspa to "1".
        for (const QString &pose : c.poses)
            SetReportItemField(arbre.topLevelItem(0), pose.section(QLatin1Char('='), 0, 0),
                               pose.section(QLatin1Char('='), 1));
        TRapport rapport(a.Titre, ModeleImpressionEtudiant(a.NomModele), &arbre);
        rapport.SetVariables(a.Variables);
        ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
        const auto &pages = rapport.Report().Pages();
        // An attestation for one pupil must fit on one page, so text that grows too long fails
        // here.
        ASSERT_EQ(pages.size(), 1u);
        const QString texte = TextePage(pages[0]);
        const QTreeWidgetItem *n = arbre.topLevelItem(0);
        QStringList attendus{c.titre,
                             c.eleve->NOM + QLatin1Char(' ') + c.eleve->PRENOM,
                             FormatDateLong(c.eleve->NAISSANCE_DATE),
                             c.eleve->GetLieuNaissance(),
                             QStringLiteral("Institut des Deux Rives (école de démonstration)"),
                             QStringLiteral("Rue des Deux Rives,12"),
                             QStringLiteral("5000 Namur"),
                             QStringLiteral("La Directrice"),
                             QStringLiteral("Claire Verhaegen"),
                             QStringLiteral("Fait à Namur, le")};
        attendus << c.phrases;
        // The expected values are read from the tree after the overrides, so the
        // cooperating-school case looks for "troisième année" and not for the pupil's own study
        // year.
        for (const QString &champ : c.champs) {
            // The demo's classes leave some study labels empty: printed when set.
            const QString valeur = ChampModele(n, champ).simplified();
            if (!valeur.isEmpty())
                attendus << valeur;
        }
        // A caption prints with its value, never alone.
        const std::pair<const char *, const char *> legendes[] = {
            {"Année d'études :", "AnneeEtude"},
            {"Forme d'enseignement :", "FormeEnseignement"},
            {"Orientation d'études :", "OrientationEtude"},
            {"Section :", "Section"},
            {"École coopérante :", "NomEcoleCooperante"},
            {"primo-arrivants", "EleveDaspa"}};
        // There are three outcomes. With an empty value the caption must be absent; a caption
        // ending in ":" must be followed by its value; and "primo-arrivants" is not compared with
        // its value, since EleveDaspa is a mere "1" that switches the sentence on.
        for (const auto &[legende, champ] : legendes) {
            const QString valeur = ChampModele(n, QString::fromLatin1(champ)).simplified();
            const QString attendu = QString::fromUtf8(legende);
            if (valeur.isEmpty())
                EXPECT_FALSE(texte.contains(attendu)) << legende;
            else if (attendu.endsWith(QLatin1Char(':')))
                EXPECT_TRUE(texte.contains(attendu + QLatin1Char(' ') + valeur)) << legende << "\n" << texte.toStdString();
        }
        for (const QString &attendu : attendus)
            EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();
        // Counting, not just searching, catches a title printed twice.
        EXPECT_EQ(texte.count(c.titre), 1);
        // A bracket in the text would be a field name that was not replaced.
        EXPECT_FALSE(texte.contains(QLatin1Char('['))) << texte.toStdString();
        EXPECT_TRUE(HorsZone(pages).isEmpty()) << HorsZone(pages).join(QLatin1Char('\n')).toStdString();
        Garde(rapport.Report(), c.pdf);
    }
}

// Prints both registers for the whole school and compares them with the data in two directions:
// headings on each page, and each line's values somewhere in the document.
TEST_F(ModelesImpression, RegistersAreRuledTablesOfEveryPupil)
{
    // The builder takes class keys, so the list is made from the school's classes and covers all
    // of them.
    QStringList cles;
    for (int i = 0; i < main->Ecole()->NbClasses(); ++i)
        cles << main->Ecole()->GetClasse(i)->CleClasse;
    struct Cas
    {
        const char *modele;
        QString titre;
        QStringList colonnes, champs;
        QString pdf;
    } cas[] = {
        {"FicheInscription", "Fiche d'inscription",
         {"Matricule", "Naissance", "Nationalité", "Responsable", "Adresse du responsable", "Inscrit(e) le"},
         {"Numero", "NomEleve", "PrenomEleve", "MatriculeEleve", "DateNaissanceEleve", "NationaliteEleve",
          "NomResponsable", "LocaliteResponsable", "DateInscriptionEleve", "ClasseEleve"},
         "fiche-inscription.pdf"},
        {"CahierMatricule", "Cahier de matricule",
         {"Matricule", "Nom et prénom", "Pays de naissance", "Observations", "Années scolaires"},
         {"Numero", "NomEleve", "PrenomEleve", "MatriculeEleve", "DateNaissanceShortEleve",
          "LieuNaissanceShortEleve", "PaysNaissanceCompletEleve", "DateInscriptionEleve", "AnScolaireHis1"},
         "cahier-matricule.pdf"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.modele);
        TReportDataTree donnees;
        // The builder returns a message when it refuses, so an empty string means success.
        ASSERT_TRUE(ConstruitRegistreMatricule(donnees, *main->Ecole(), cles).isEmpty());
        TNewRapport rapport(QStringLiteral("Test"), ModeleImpressionEtudiant(QLatin1String(c.modele)), &donnees);
        ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
        const auto &pages = rapport.Report().Pages();
        // A node of the data starts a page of its own at least, and a long one may take several,
        // hence "at least" and not "equal".
        ASSERT_GE(pages.size(), size_t(donnees.Count()));
        QString tout;
        for (size_t p = 0; p < pages.size(); ++p) {
            const QString texte = TextePage(pages[p]);
            // The registers have many columns and must come out wider than high.
            EXPECT_GT(pages[p].size.width(), pages[p].size.height());
            // Heading, column titles and page number on every page.
            for (const QString &attendu :
                 QStringList{c.titre, QStringLiteral("Institut des Deux Rives (école de démonstration)"),
                             QStringLiteral("Page %1 / %2").arg(p + 1).arg(pages.size())} +
                     c.colonnes)
                EXPECT_TRUE(texte.contains(attendu)) << "page " << p + 1 << ": " << attendu.toStdString();
            // The pages are gathered into one text because a line may fall on any of them; the
            // blank keeps the last word of a page apart from the first of the next.
            tout += texte + QLatin1Char(' ');
        }
        int lignes = 0;
        for (int k = 0; k < donnees.Count(); ++k)
            for (const TReportDataLine &l : donnees.Node(k).Lines()) {
                ++lignes;
                for (const QString &champ : c.champs) {
                    // The pattern is tied to the start and ends with "=", so it matches the full
                    // field name. A field that is absent or present twice in a line stops the
                    // test.
                    const QStringList v = l.Values.filter(QRegularExpression(QLatin1Char('^') + champ + QLatin1Char('=')));
                    ASSERT_EQ(v.size(), 1) << champ.toStdString();
                    const QString valeur = v.first().mid(champ.size() + 1).simplified();
                    // Fields without a value are passed over, since there is nothing to find on
                    // the page.
                    if (!valeur.isEmpty())
                        EXPECT_TRUE(tout.contains(valeur)) << champ.toStdString() << " " << valeur.toStdString();
                }
            }
        // A minimum number of lines keeps the loop above from passing on an almost empty register.
        EXPECT_GT(lignes, 10);
        EXPECT_TRUE(HorsZone(pages).isEmpty()) << HorsZone(pages).join(QLatin1Char('\n')).toStdString();
        Garde(rapport.Report(), c.pdf);
    }
}

// Two documents share the same printing steps but differ in how their tree is built: the list
// starts from class keys, the letter from pupils and a date.
TEST_F(ModelesImpression, IdentificationListAndAccessLetter)
{
    TEleve *avec = Pupil(school.studentIds.value(0));
    ASSERT_TRUE(avec && avec->Classe);
    // The mail password is enabled before the letter is built, because the letter is expected to
    // print it.
    avec->EnableMailPassword(true);
    struct Cas
    {
        const char *modele;
        QString titre;
        QStringList attendus;
    } cas[] = {
        {"CarteFondamental", "Liste d'identification",
         {avec->NOM.toUpper(), avec->PRENOM, avec->GetMatricule(), avec->Classe->GetLibelle(), "Matricule", "Photo",
          "Page 1 /"}},
        {"DocumentPlateforme", "Document d'accès au module des engagements",
         {avec->NOM.toUpper(), avec->PRENOM, avec->GetMailPassword(), avec->GetCodeLogin(), "Institut des Deux Rives",
          "5000 Namur", "081/12.34.56", "https://ecole.example"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.modele);
        arbre.clear();
        const bool liste = QLatin1String(c.modele) == QLatin1String("CarteFondamental");
        const QString refus = liste ? ConstruitListeIdentification(&arbre, *main->Ecole(), {avec->Classe->CleClasse}, false)
                                    : ConstruitLettreAcces(&arbre, {avec}, TDateTime::EncodeDate(2025, 1, 6));
        ASSERT_TRUE(refus.isEmpty()) << refus.toStdString();
        TRapport rapport(c.titre, ModeleImpressionEtudiant(QLatin1String(c.modele)), &arbre);
        // The variables are given by hand here, unlike in the attestation test where the builder
        // supplies them. The expected school name, town, telephone and web address come from these
        // lines.
        rapport.SetVariables({QStringLiteral("NomEcole=Institut des Deux Rives"),
                              QStringLiteral("AnneeScolaire=") + main->Ecole()->GetLibelleAnneeScolaire(),
                              QStringLiteral("AdresseEcole=Rue des Deux Rives,12"), QStringLiteral("CPEcole=5000"),
                              QStringLiteral("LocaliteEcole=Namur"), QStringLiteral("TelephoneEcole=081/12.34.56"),
                              QStringLiteral("AdresseWeb=https://ecole.example")});
        ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
        const auto &pages = rapport.Report().Pages();
        ASSERT_FALSE(pages.empty());
        // The texts are looked for on the first page alone, whereas the margins are checked on all
        // pages. That is why the list expects "Page 1 /" without a total.
        const QString texte = TextePage(pages[0]);
        for (const QString &attendu : QStringList{c.titre} + c.attendus)
            EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();
        EXPECT_TRUE(HorsZone(pages).isEmpty()) << HorsZone(pages).join(QLatin1Char('\n')).toStdString();
    }
}

// A stored layout is used when three conditions hold: it bears the document's name, it is marked
// as custom, and its content can be read. Each of the last three cases breaks one of them and must
// give the built-in layout.
TEST_F(ModelesImpression, TheSchoolsStoredLayoutWins)
{
    // A very small but valid layout, with a text of its own, so that it cannot be equal to the
    // built-in one.
    const QByteArray propre =
        R"({"name":"AttestationFrequentationReguliere","pages":[{"bands":[{"type":"masterData","height":20,)"
        R"("views":[{"type":"memo","text":"Mise en page de l'école","width":300,"height":20}]}]}]})";
    // A layout for the name "X", which no case stores, used to check that the fallback is returned
    // byte for byte.
    const QByteArray interne = TDocumentLayout(QStringLiteral("X"), QStringLiteral("X")).Json();
    struct Cas
    {
        const char *nom;
        QString libelle;
        bool custom;
        QByteArray layout;
        bool ecole;
    } cas[] = {
        {"mise en page de l'école", "AttestationFrequentationReguliere", true, propre, true},
        {"rangée non personnalisée", "AttestationFrequentationReguliere", false, propre, false},
        {"autre document", "FicheInscription", true, propre, false},
        {"mise en page illisible", "AttestationFrequentationReguliere", true, "{pas du json", false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Rows of the previous case are removed; otherwise an earlier custom layout could still
        // win.
        Exec(QStringLiteral("DELETE FROM DOCUMENT_QUIO"));
        {
            // The block ends the list used for saving before a new one is created to read the
            // table.
            TModelesDocumentsQuio modeles;
            auto *m = new TModeleModeleDocumentQuio;
            m->Libelle = c.libelle;
            m->Custom = c.custom;
            m->Layout = c.layout;
            modeles.Add(m);
            modeles.Save();
        }
        // The shared list is replaced after the save, so the lookup below works with this case's
        // row and not with a list made earlier.
        SetModelesDocumentsQuio(std::make_unique<TModelesDocumentsQuio>());
        const QByteArray modele = ModeleImpressionEtudiant(QStringLiteral("AttestationFrequentationReguliere"));
        // Comparing the outcome with the flag checks both directions: the school's layout is used
        // when it should be, and is not used otherwise.
        EXPECT_EQ(modele == propre, c.ecole);
        EXPECT_EQ(SchoolOrBuiltInTemplate(QStringLiteral("X"), interne), interne);
    }
    // The shared list is cleared so that these rows do not stay in use for the tests that follow.
    SetModelesDocumentsQuio(nullptr);
}

} // namespace
