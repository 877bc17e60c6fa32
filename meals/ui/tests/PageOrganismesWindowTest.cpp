// The "Organismes extérieurs" page of the school parameters, end to end: a
// body typed on the page is the one a pupil's record names as its payer, the
// meal statement billed to it carries its name and address, and the page
// keeps it while the record names it.
#include "fees/FeesSchema.h"
#include "meals/DocumentsCompteRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Organisme.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/PagesParam.h"
#include "students/ui/PageOrganismes.h"

#include <QLineEdit>

namespace {

using M = MessageAnswer;

// Exists for its constructor alone. As the first base of the fixture, it registers the fee tables
// before RepasAnneeDb is constructed.
struct PageOrganismesSchemas
{
    PageOrganismesSchemas() { RegisterFeesSchema(); }
};

// Prepares a pupil with one meal to bill and an open main session. The order of the bases matters:
// PageOrganismesSchemas is constructed first.
class PageOrganismesFenetre : private PageOrganismesSchemas, public RepasAnneeDb
{
protected:
    PageOrganismesFenetre()
    {
        const TypeFixture cpas = AddType("Repas organisme", kTypeRepasRepas, 0, 400, true);
        {
            // This school is only needed to choose a pupil and is released at the end of the
            // block. The id alone is kept, and the test fetches the pupil again from the school of
            // the main window.
            auto ecole = LoadYear();
            eleveId = PupilOfClass(*ecole, 'P')->ELEVE_ID;
        }
        // A meal of January billed to whoever pays for the pupil.
        DataModule1->DBItm->Execute(
            QStringLiteral(
                "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, DATE_REPAS, "
                "COUT, ANNEE_SCOLAIRE, FLG_FACTURER) VALUES (9001, %1, 0, %2, '2025-01-14 00:00:00', 4, %3, "
                "1)")
                .arg(eleveId)
                .arg(cpas.id)
                .arg(kYear));
        // (1 << 15) - 1 is 32767, a mask with its fifteen lowest bits set.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")));
    }
    // The window is destroyed first, while the current user is still set and before the members
    // and the database bases go.
    ~PageOrganismesFenetre() override
    {
        main.reset();
        CurrentUser = TUser();
    }

    // Counts the rows in the table itself, to be compared with the list on the page and the one in
    // memory.
    static int Stockes()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ORGANISME_EXTERIEUR")).toInt();
    }

    int eleveId = 0;
    // Declared before main, so the page is installed before the constructor body opens the
    // session.
    PagesParamInstallees pages{&InstallParamOrganismes};
    std::unique_ptr<TFrmMain> main;
};

// One press of a button: the two edits typed before it, the answers given to the boxes, the box
// texts expected in order, and the number of bodies afterwards.
struct TEtape
{
    const char *nom;
    const char *codePostal;
    const char *telephone;
    // A pointer to member, so the table can name a button before it is applied to the page with
    // ->*.
    QPushButton *TPageOrganismes::*bouton;
    QList<M> reponses;
    QStringList boites;
    int stockes;
    // Null skips the check, as there is no body to read; an empty text requires an empty
    // telephone.
    const char *telephoneStocke; // of the body of the year, when there is one
};

TEST_F(PageOrganismesFenetre, BodyTypedIsBilledAndKeptWhileUsed)
{
    using P = TPageOrganismes;
    const QString conf = QStringLiteral("Confirmez-vous la suppression définitive cette information ?");
    const QString utilise = QStringLiteral("L'organisme « CPAS de Namur » est choisi dans le dossier de 1 "
                                           "élève(s) : il ne peut pas être supprimé.");
    const QString chiffres = QStringLiteral("Le code postal ne peut contenir que des chiffres.");
    TFrmParam frm;
    auto *page = dynamic_cast<P *>(PageParam(frm, QStringLiteral("Organismes extérieurs")));
    ASSERT_NE(page, nullptr);
    // The list held by the school of the main window. What is typed on the page must reach it as
    // well as the table.
    TOrganismes &organismesAnnee = *main->Ecole()->GetOrganismes();
    // These four edits are filled once. The steps retype only the postal code and the telephone,
    // so they rely on the page keeping its contents after each press.
    page->edNomOrganisme->setText(QStringLiteral("CPAS de Namur"));
    page->edAdresseOrganisme->setText(QStringLiteral("Rue de Dave"));
    page->edNumeroOrganisme->setText(QStringLiteral("165"));
    page->edLocaliteOrganisme->setText(QStringLiteral("Jambes"));

    // Each step builds on the one before. "51OO" ends in two letters O and is refused, so nothing
    // is stored; "5100" adds the body; the last step changes its telephone with no row selected by
    // the test, and the count stays at 1.
    const TEtape etapes[] = {
        {"code postal refusé", "51OO", "", &P::btnAjouterOrganisme, {M::Ok}, {chiffres}, 0, nullptr},
        {"ajout", "5100", "", &P::btnAjouterOrganisme, {}, {}, 1, ""},
        {"modification", "5100", "081 33 00 00", &P::btnModifierOrganisme, {}, {}, 1, "081 33 00 00"},
    };
    for (const TEtape &e : etapes) {
        SCOPED_TRACE(e.nom);
        page->edCodePostalOrganisme->setText(QString::fromUtf8(e.codePostal));
        page->edTelephoneOrganisme->setText(QString::fromUtf8(e.telephone));
        EXPECT_EQ(CliqueRepondant(page->*e.bouton, e.reponses), e.boites);
        EXPECT_EQ(Stockes(), e.stockes);
        EXPECT_EQ(page->lvOrganismes->topLevelItemCount(), e.stockes);
        // Stops the test before GetItem(0) is read on a list that does not have the expected size.
        ASSERT_EQ(organismesAnnee.Count(), e.stockes);
        if (e.telephoneStocke)
            EXPECT_EQ(organismesAnnee.GetItem(0)->TELEPHONE, QString::fromUtf8(e.telephoneStocke));
        // What was typed stays in the edits.
        EXPECT_EQ(page->edCodePostalOrganisme->text(), QString::fromUtf8(e.codePostal));
    }
    // The id comes from the list in memory and is then used to query the table, which shows that
    // both hold the same body.
    const int organismeId = organismesAnnee.GetItem(0)->Id;
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TELEPHONE FROM ORGANISME_EXTERIEUR WHERE ORGANISME_ID = %1")
                             .arg(organismeId))
                  .toString(),
              QStringLiteral("081 33 00 00"));

    // The pupil paid for by the body: its meals are billed to it.
    TEleve *eleve = main->Ecole()->GetEleveById(eleveId);
    ASSERT_NE(eleve, nullptr);
    eleve->SetOrganismeId(organismeId);
    // The period from 1 to 31 January takes in the meal of the 14th inserted by the fixture.
    const TDocumentCompte factures = ConstruitReleveRepas(
        *main->Ecole(), {eleve}, TReleveRepas::Factures, Day(2025, 1, 1), Day(2025, 1, 31), Day(2025, 1, 15));
    ASSERT_EQ(factures.Eleves.size(), 1u);
    const TNoeudDocumentCompte &facture = factures.Eleves[0];
    const QStringList destinataire{QStringLiteral("OrganismeLibelle"), QStringLiteral("AdresseOrganisme"),
                                   QStringLiteral("CPOrganisme"), QStringLiteral("LocaliteOrganisme")};
    // Street and number are typed in separate edits but billed as one field, "Rue de Dave 165".
    // Each value is trimmed before the comparison.
    QStringList lu;
    for (const QString &champ : destinataire)
        lu << facture.Valeur(champ).trimmed();
    EXPECT_EQ(lu, QStringList({QStringLiteral("CPAS de Namur"), QStringLiteral("Rue de Dave 165"),
                               QStringLiteral("5100"), QStringLiteral("Jambes")}));

    // Kept while the record names it; a refused deletion leaves the page as it was.
    ASSERT_TRUE(SelectionneLigne(page->lvOrganismes, QStringLiteral("CPAS de Namur")));
    // Two boxes in turn: Yes confirms the deletion, then Ok closes the refusal, which counts the
    // one pupil given this body above.
    EXPECT_EQ(CliqueRepondant(page->btnSupprimerOrganisme, {M::Yes, M::Ok}), QStringList({conf, utilise}));
    EXPECT_EQ(Stockes(), 1);
    EXPECT_EQ(page->lvOrganismes->topLevelItemCount(), 1);
    // Compares pointers: the body found by its id must be the very object still first in the list.
    EXPECT_EQ(organismesAnnee.FindById(organismeId), organismesAnnee.GetItem(0));
}

} // namespace
