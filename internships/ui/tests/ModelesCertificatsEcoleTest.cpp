// The certificates as they are printed: the built-in layout titled with the
// document's name as the wizard offers it, and a school's own layout of a
// certificate's template name printed in its place.

#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "documents/ModelesDocumentsQuio.h"
#include "documents/ReportListsSchema.h"
#include "internships/DocumentsCertificats.h"
#include "internships/ui/Wiz_Certificat.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateJson.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Certificates are built from hand-made class and pupil data, sent to the preview, and judged by
// the texts found on their pages. The schemas are registered in a base class because bases are
// constructed before members, so registration precedes the data module. A preview handler gathers
// each page's texts, and Imprime runs the whole path from document number to gathered pages. One
// test compares titles over a table of documents; the other stores a layout, installs it and
// checks that it affects its own certificate only. The current user, the handler and the installed
// layouts are shared by the whole program, so the destructor puts them back.
struct SchemaModeles
{
    SchemaModeles()
    {
        RegisterDemoSchema();
        RegisterReportListsSchema();
    }
};

class ModelesCertificatsEcole : private SchemaModeles, public ::testing::Test
{
protected:
    // The previous user is copied in the initializer list, before the body replaces it; the
    // destructor gives it back.
    ModelesCertificatsEcole() : sauveUser(CurrentUser)
    {
        CurrentUser = UtilisateurTousDroits();
        // Each page adds one entry to pages, itself the list of that page's texts. The handler
        // uses this object and so must be removed before it is destroyed.
        SetReportPreviewHandler([this](TReportDocument &d) {
            for (const TReportPage &p : d.Pages())
                pages.append(p.Texts());
            return true;
        });
    }
    ~ModelesCertificatsEcole() override
    {
        SetReportPreviewHandler(nullptr);
        // The layouts installed by a test would otherwise still be in force for the tests that
        // follow.
        SetModelesDocumentsQuio(nullptr);
        CurrentUser = sauveUser;
    }

    static TContexteDocumentsCertificats Contexte()
    {
        TContexteDocumentsCertificats c;
        c.AnneeScolaire = 2025;
        c.Session = 1;
        c.TypeCertificat = 2;
        c.NomEcoleFull = QStringLiteral("Athénée des Essais");
        c.LocaliteEcole = QStringLiteral("Namur");
        c.NomDir = QStringLiteral("Lambert");
        c.PrenomDir = QStringLiteral("Claire");
        c.DebutAnnee = TDateTime::EncodeDate(2025, 9, 1);
        c.FinAnnee = TDateTime::EncodeDate(2026, 6, 30);
        // A fixed day, so that the documents do not depend on the date the tests are run.
        c.Aujourdhui = TDateTime::EncodeDate(2026, 6, 28);
        return c;
    }

    // A sixth general year with one pupil granted in June.
    static TClasseCertificat Classe()
    {
        TEleveCertificat e;
        e.Nom = QStringLiteral("Moreau");
        e.Prenom = QStringLiteral("Lina");
        e.Sexe = QStringLiteral("F");
        e.LieuNaissance = QStringLiteral("Dinant");
        e.DateNaissance = TDateTime::EncodeDate(2008, 5, 14);
        e.Resultat = 1;
        e.SessionDiplome = 1;
        e.CleAnnexe = QStringLiteral("6G");
        e.OrientationEtude = QStringLiteral("Sciences économiques");
        TClasseCertificat k;
        k.ClasseCode = QStringLiteral("6 G");
        k.GrilleCode = QStringLiteral("6G");
        k.Orientation = QStringLiteral("Sciences économiques");
        k.Niveau = 6;
        k.TypeEnseignement = 1;
        k.Eleves = {e};
        return k;
    }

    // The previews of the document over the class.
    void Imprime(int document)
    {
        // Clears the previous run, so pages holds only the document just printed; one test prints
        // two in a row.
        pages.clear();
        TDocumentsCertificats run;
        // The same one-pupil class is passed for both class lists.
        ConstruitDocumentCertificat(Contexte(), document, {Classe()}, {Classe()}, run);
        EXPECT_TRUE(run.Messages.isEmpty()) << run.Messages.join(QLatin1Char('\n')).toStdString();
        MontreDocumentsCertificats(run);
    }

    TestDataModule env;
    TUser sauveUser;
    QList<QStringList> pages;
};

// Each built-in document opens with the caption the wizard offers it under,
// never with its template's name.
TEST_F(ModelesCertificatsEcole, BuiltInLayoutTitledWithTheDocumentsCaption)
{
    // Pairs a document number with the exact title expected; a change of caption has to be made
    // here too.
    const struct
    {
        int document;
        const char *legende;
    } cas[] = {
        {11, "Certificat d'étude (Formule provisoire)"},
        {12, "CESS (Formule provisoire)"},
        {15, "Certificat d'étude"},
        {30, "Certificat d'études de base (CEB)"},
        {1, "Procès Verbal pour le certificat d'étude"},
        {18, "Annexe A : Procès Verbal"},
    };
    for (const auto &c : cas) {
        // Adds the document number to any failure message, since all the cases share the same
        // checks.
        SCOPED_TRACE(c.document);
        Imprime(c.document);
        ASSERT_FALSE(pages.isEmpty());
        ASSERT_FALSE(pages[0].isEmpty());
        EXPECT_EQ(pages[0][0], QString::fromUtf8(c.legende)) << pages[0].join(QLatin1Char('|')).toStdString();
        // An empty name means that the document has no pupil template; the checks on the pupil's
        // name and on the template's name are then skipped.
        const QString modele = ModeleCertificatEleve(c.document, 2025);
        if (!modele.isEmpty()) {
            EXPECT_TRUE(pages[0].join(QLatin1Char('|')).contains(QStringLiteral("Moreau Lina")));
            EXPECT_NE(pages[0][0], modele);
        }
    }
}

// A layout the school stored under a certificate's template name prints in
// place of the built-in one; the other certificates keep theirs.
TEST_F(ModelesCertificatsEcole, SchoolsOwnCertificateLayoutPrintsInstead)
{
    // The bracketed fields are filled from the pupil, which gives "Certificat de notre école pour
    // Moreau Lina".
    const QJsonArray vues{
        QJsonObject(TJsonMemo(QStringLiteral("Certificat de notre école pour [NomEleve] [PrenomEleve]"), 0, 0, 500, 20))};
    QJsonObject bande = JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"),
                                 QStringLiteral("MasterDataSet"), 30, vues);
    const QByteArray propre =
        JsonA4Template(QStringLiteral("CESS_FormuleProvisoire"), QStringLiteral("CESS de l'école"), {bande});
    {
        // The block ends this list once it is saved, so the one installed below has to get the
        // layout from what was stored.
        TModelesDocumentsQuio modeles;
        auto *m = new TModeleModeleDocumentQuio;
        // The label is the key: it must be the template name, spelled exactly as in the lookup
        // below.
        m->Libelle = QStringLiteral("CESS_FormuleProvisoire");
        m->Custom = true;
        m->Layout = propre;
        modeles.Add(m);
        ASSERT_TRUE(modeles.Save());
    }
    SetModelesDocumentsQuio(std::make_unique<TModelesDocumentsQuio>());
    // Checks the lookup by itself first, so a failure here is told apart from a printing failure.
    EXPECT_EQ(ModeleDocumentCertificat(QStringLiteral("CESS_FormuleProvisoire")), propre);

    Imprime(12);
    ASSERT_EQ(pages.size(), 1);
    // The page is compared as a whole: its single text leaves no room for anything from the
    // built-in layout.
    EXPECT_EQ(pages[0], QStringList{"Certificat de notre école pour Moreau Lina"});

    Imprime(11);
    ASSERT_FALSE(pages.isEmpty());
    // value(0) gives an empty string on a page without texts, so the check fails cleanly.
    EXPECT_EQ(pages[0].value(0), QStringLiteral("Certificat d'étude (Formule provisoire)"));
}

} // namespace
