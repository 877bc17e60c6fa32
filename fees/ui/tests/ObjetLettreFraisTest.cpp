// A fee letter's subject names the fee, the pupil and his class: however
// long, the PDF holds it whole, with and without the transfer order.

#include "documents/tests/PdfText.h"
#include "documents/ui/TRapport.h"
#include "fees/DocumentsFrais.h"
#include "fees/tests/DocumentsCompteFixture.h"
#include "fees/ui/ImpressionCompte.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using ObjetLettreFrais = DocumentsCompteFixture;

// Takes four letters from the database to the PDF: a fee is created and attributed, the letter is
// built and exported, and its first page is read back as text. Ouvre must follow the fee and its
// attribution, because the pupil and the year's fee are fetched from what it opens. The subjects
// run from a short one to one with a long label and a double name, and the same long subject is
// printed with both document types.
TEST_F(ObjetLettreFrais, TheSubjectPrintsWholeInThePdf)
{
    const struct
    {
        const char *libelle, *nom, *prenom;
        int document;
    } cas[] = {
        {"Voyage", "Dupont", "Léa", kDocumentSimple},
        {"Voyage scolaire à Paris et Versailles", "D'Hondt-Évrard & Fils", "Jean-Baptiste",
         kDocumentVirement},
        {"Voyage scolaire à Paris et Versailles", "D'Hondt-Évrard & Fils", "Jean-Baptiste", kDocumentSimple},
        {"Classes de neige à Val-Cenis, séjour complet avec location du matériel", "Van den Bossche-Delvaux",
         "Marie-Françoise", kDocumentVirement},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.libelle);
        TFrais *f = NouveauFrais(c.libelle, 120, Jour(kAnnee, 10, 7), false, [&c](TFrais &x) {
            x.TYPE_DOCUMENT = c.document;
            x.CONTENU = QStringLiteral("{\\rtf1 Texte fictif.}");
        });
        Attribue(ids.at(0), f);
        Ouvre();
        TEleve *eleve = Eleve(0);
        ASSERT_NE(eleve, nullptr);
        // The name is changed on the loaded pupil only, before the letter is built from it.
        eleve->NOM = QString::fromUtf8(c.nom);
        eleve->PRENOM = QString::fromUtf8(c.prenom);
        TDemandeDocument d = Demande(DocLettreFrais, {0});
        d.FraisSelectionne = FraisAnnee(f->Id);
        const TDocumentCompte document = ConstruitLettreFrais(d);
        ASSERT_TRUE(document.Message.isEmpty()) << qPrintable(document.Message);
        std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(document);
        ASSERT_TRUE(rapport);
        // A new number for each case keeps one letter's file from standing in for the next.
        const QString pdf = dir.filePath(QStringLiteral("lettre%1.pdf").arg(++n));
        ASSERT_TRUE(rapport->Report().ExportPdf(pdf)) << qPrintable(rapport->Report().ErrorText());
        const QList<QStringList> pages = pdftext::FilePageTexts(pdf);
        ASSERT_FALSE(pages.isEmpty());
        // The expected subject is put together from the pupil's own accessors, so the capitals and
        // the class label follow the model's rules.
        QString attendu = QStringLiteral("Concerne : ") + QString::fromUtf8(c.libelle) +
                          QStringLiteral(" - ") + eleve->GetNomMajuscule() + QLatin1Char(' ') +
                          eleve->PRENOM + QStringLiteral(" (") + eleve->Classe->GetLibelle() +
                          QLatin1Char(')');
        // A long subject wraps, and the space at the break may be missing from the extracted text.
        // Spaces are therefore removed on both sides, leaving each other character to be matched
        // in order.
        attendu.remove(QLatin1Char(' '));
        EXPECT_TRUE(pages.front().join(QString()).remove(QLatin1Char(' ')).contains(attendu))
            << attendu.toStdString() << "\n"
            << pages.front().join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
