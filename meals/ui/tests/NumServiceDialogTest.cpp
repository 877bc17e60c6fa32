// The service dialog of the kitchen documents: each entry gives its service
// number, the staff services and "no service" before the year's services.

#include "meals/ui/Frm_NumService.h"

#include "meals/Class_RepasServices.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QComboBox>
#include <QPushButton>

namespace {

class NumServiceDialogue : public RepasAnneeDb
{
protected:
    NumServiceDialogue() : RepasAnneeDb(false) {}
};

} // namespace

// Both cases use the same database, and the service rows saved by the second stay there. The case
// without rows must therefore come first.
TEST_F(NumServiceDialogue, EachEntryGivesItsServiceNumber)
{
    // libelles and numeros run in parallel: the entry at index i must give the number at index i.
    const struct
    {
        const char *cas;
        bool lignes; // service rows 5 and 7
        QStringList libelles;
        QList<int> numeros;
    } cas[] = {
        {"sans lignes de service",
         false,
         {"Aucun service attribué", "Service du personnel N°1", "Service du personnel N°2", "1er service",
          "10e service", "2e service"},
         {0, 8000, 8002, 1, 10, 2}},
        {"avec lignes de service",
         true,
         {"Aucun service attribué", "Service du personnel N°1", "Service du personnel N°2", "Midi 11h30",
          "Midi 12h30"},
         {0, 8000, 8002, 5, 7}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        if (c.lignes) {
            // Once rows are stored, they provide the entries after the staff services. The "1",
            // "10" and "2" given below then no longer appear, and 5 and 7 take their place.
            TRepasServices services;
            for (const auto &[numero, libelle] : {std::pair{5, "Midi 11h30"}, std::pair{7, "Midi 12h30"}}) {
                auto *s = new TRepasService;
                s->NUMERO_SERVICE = numero;
                s->LIBELLE = QString::fromUtf8(libelle);
                services.Add(s);
            }
            ASSERT_TRUE(services.Save());
        }
        TFrmNumService dialogue;
        // The numbers are given as text and keep this order in the list, so "10e service" stands
        // before "2e service".
        dialogue.SetServiceNumbers({"1", "10", "2"});
        EXPECT_EQ(dialogue.windowTitle(), QStringLiteral("Veuillez sélectionner le numéro de service"));
        EXPECT_TRUE(dialogue.btnValider->isDefault());
        ASSERT_EQ(dialogue.cmbService->count(), c.libelles.size());
        EXPECT_EQ(dialogue.cmbService->currentIndex(), 0);
        EXPECT_EQ(dialogue.NumeroService(), 0);
        // Goes from last to first, so that index 0, selected at the start, is also reached by a
        // real change of selection.
        for (int i = c.libelles.size() - 1; i >= 0; --i) {
            EXPECT_EQ(dialogue.cmbService->itemText(i), c.libelles[i]);
            dialogue.cmbService->setCurrentIndex(i);
            EXPECT_EQ(dialogue.NumeroService(), c.numeros[i]) << i;
        }
        // Index 2 is the second staff service, 8002, in both cases. The number must still be
        // readable after the dialog has been accepted.
        dialogue.cmbService->setCurrentIndex(2);
        dialogue.btnValider->click();
        EXPECT_EQ(dialogue.result(), QDialog::Accepted);
        EXPECT_EQ(dialogue.NumeroService(), 8002);
    }
    TFrmNumService annule;
    annule.SetServiceNumbers({"3"});
    annule.btnAnnuler->click();
    EXPECT_EQ(annule.result(), QDialog::Rejected);
}
