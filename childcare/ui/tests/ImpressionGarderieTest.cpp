// The childcare documents through their templates: each prepares its pages
// and prints the values of its tree.

#include "childcare/ui/ImpressionGarderie.h"
#include "childcare/DocumentsGarderie.h"
#include "childcare/tests/DocumentsGarderieFixture.h"
#include "documents/Class_DocUsers.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/ImpressionCompte.h"

namespace {

using ImpressionGarderie = DocumentsGarderieDb;

// The document's report over the template the window prints it with.
std::unique_ptr<TRapport2> ImpressionGarderiePrepare(const TDocumentCompte &document)
{
    // The template is chosen from the document's own Modele, so each case is tested with the
    // layout that belongs to it.
    std::unique_ptr<TRapport2> rapport =
        RapportDocumentCompte(document, ModeleImpressionGarderie(document.Modele));
    // A failed preparation is recorded with the engine's message and the report is still returned.
    // A missing report comes back as null, and the caller has to check for it before reading
    // pages.
    if (rapport && !rapport->Report().Prepare())
        ADD_FAILURE() << qPrintable(rapport->Report().ErrorText());
    return rapport;
}

// True as soon as one page holds the text, so a value printed for only one of the pupils is
// enough.
bool ImpressionGarderieTexte(const TReportDocument &report, const QString &texte)
{
    for (const TReportPage &page : report.Pages())
        if (page.FindText(texte))
            return true;
    return false;
}

TEST_F(ImpressionGarderie, EachDocumentPrintsItsValues)
{
    Comptes();
    auto ecole = Annee();
    TDocUsers docs;
    const TDateTime debut = DgJour(2024, 10, 1);
    const TDateTime fin = DgJour(2024, 10, 31);
    const TDateTime jour = DgJour(2024, 11, 12);
    const QList<TEleve *> eleves = Eleves(*ecole, {a, d});
    const std::vector<TDocumentCompte> one = ConstruitDocumentsOne(*ecole, debut);
    // Fatal on purpose: the table below takes the first element, which does not exist in an empty
    // list.
    ASSERT_EQ(one.size(), 1u);
    struct Case
    {
        TDocumentCompte document;
        size_t pages; // one a pupil, one for the ONE
        QStringList textes;
    };
    // Three documents are built for the same two pupils and give two pages each; the fourth covers
    // the month and gives one.
    const Case cases[] = {
        {ConstruitApprovisionnementGarderie(*ecole, eleves, docs, jour),
         2,
         {QStringLiteral("Approvisionnement du compte garderie"), QStringLiteral("Solde : 23,50 €")}},
        {ConstruitReleveGarderie(*ecole, eleves, debut, fin, jour),
         2,
         {QStringLiteral("garderie du mercredi"), QStringLiteral("mercredi 2 octobre"),
          QStringLiteral("17:00")}},
        {ConstruitFactureGarderie(*ecole, eleves, debut, fin, jour),
         2,
         {QStringLiteral("Situation du compte garderie"),
          QStringLiteral("Le compte garderie de votre enfant présente un solde négatif")}},
        {one.front(), 1, {QStringLiteral("Octobre"), QStringLiteral("Lundi")}},
    };
    for (const Case &c : cases) {
        // Names the template in each failure message, since the checks of all four cases share the
        // same lines.
        SCOPED_TRACE(c.document.Modele.toStdString());
        // Stops the test with the document's own message, because a document that cannot be
        // printed has no pages to look at.
        ASSERT_TRUE(c.document.Imprimable()) << c.document.Message.toStdString();
        const std::unique_ptr<TRapport2> rapport = ImpressionGarderiePrepare(c.document);
        ASSERT_TRUE(rapport);
        EXPECT_EQ(rapport->Report().Pages().size(), c.pages);
        for (const QString &texte : c.textes)
            EXPECT_TRUE(ImpressionGarderieTexte(rapport->Report(), texte)) << texte.toStdString();
    }
}

} // namespace
