// The record window's pages keep their controls from one pupil to the next
// and fill only the page shown: whatever the order of page changes and
// pupil selections, the page shown holds the shown pupil's values, and a
// box left as it was for the same value holds nothing of what was typed.

#include "students/ui/Etudiant_Divers.h"
#include "students/ui/Etudiant_Etudes.h"
#include "students/ui/Etudiant_Historique.h"
#include "students/ui/Etudiant_Responsables.h"
#include "students/ui/tests/EtudiantFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <string>
#include <vector>

namespace etudianttest {
namespace {

// The first responsable's phones of one pupil, as written in ADRESSE.
struct PsTelephones
{
    const char *domicile;
    const char *bureau;
    const char *troisieme;
    const char *sms;
};

// Pupils 0 and 1 share their phones (not their SMS number); pupil 2 has
// others, and no SMS number.
constexpr PsTelephones kPsTelephones[] = {{"081 11 11 11", "", "", "081 11 11 11"},
                                          {"081 11 11 11", "", "", ""},
                                          {"081 22 22 22", "0470 33 33 33", "02 444 44 44", ""}};

enum class PsPage { Responsable1, Historique, Etudes, Notes };

struct PsEtape
{
    PsPage page;
    int eleve;                    // index in kPsTelephones
    bool tapeSansQuitter = false; // a key typed and erased in the first phone, the box not left
};

struct PsSequence
{
    const char *nom;
    std::vector<PsEtape> etapes;
};

const std::vector<PsSequence> &PsSequences()
{
    static const std::vector<PsSequence> sequences = {
        {"pupil changed on the history page, then the address page",
         {{PsPage::Historique, 0}, {PsPage::Historique, 2}, {PsPage::Responsable1, 2}, {PsPage::Etudes, 2}}},
        {"address page kept while the pupils change",
         {{PsPage::Responsable1, 0}, {PsPage::Responsable1, 1}, {PsPage::Responsable1, 2},
          {PsPage::Responsable1, 0}}},
        {"same phones after a page that does not show them",
         {{PsPage::Responsable1, 2}, {PsPage::Notes, 2}, {PsPage::Notes, 0}, {PsPage::Responsable1, 0},
          {PsPage::Notes, 1}, {PsPage::Responsable1, 1}}},
        {"typed text of a pupil does not stay for the next one with the same phone",
         {{PsPage::Responsable1, 0, true}, {PsPage::Responsable1, 1}, {PsPage::Historique, 1, true},
          {PsPage::Historique, 0}, {PsPage::Responsable1, 0}}},
        {"history page refilled for each pupil",
         {{PsPage::Historique, 2}, {PsPage::Historique, 1}, {PsPage::Historique, 0}, {PsPage::Etudes, 0},
          {PsPage::Historique, 2}}},
    };
    return sequences;
}

} // namespace

class PagesSuccessivesTest : public EtudiantFixture
{
protected:
    // Three pupils of the year with one study row each, their phones
    // written as the table says.
    void Prepare()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ETUDES GROUP BY ELEVE_ID HAVING COUNT(*) = 1 "
                                   "ORDER BY ELEVE_ID"));
        q.Open();
        for (; !q.Eof() && eleves.size() < 3; q.Next())
            if (school.studentIds.contains(q.Fields(0).AsInteger()))
                eleves << q.Fields(0).AsInteger();
        ASSERT_EQ(eleves.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const PsTelephones &t = kPsTelephones[i];
            Exec(QStringLiteral("UPDATE ADRESSE SET TEL_DOMICILE = '%1', TEL_BUREAU = '%2', TELEPHONE3 = '%3', "
                                "TEL_SMS = '%4' WHERE ELEVE_ID = %5")
                     .arg(QString::fromUtf8(t.domicile), QString::fromUtf8(t.bureau),
                          QString::fromUtf8(t.troisieme), QString::fromUtf8(t.sms))
                     .arg(eleves[i]));
        }
        MakeMain();
    }

    QWidget *Page(PsPage page) const
    {
        switch (page) {
        case PsPage::Responsable1:
            return form->TabAdresse;
        case PsPage::Historique:
            return form->TabHistorique;
        case PsPage::Etudes:
            return form->TabEtudes;
        case PsPage::Notes:
            break;
        }
        return form->TabNotes;
    }

    // What the page shown must hold for the pupil, read from the database
    // and the table.
    void Verifie(PsPage page, int index)
    {
        const int id = eleves[index];
        EXPECT_EQ(form->edNom->text(), Lit(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(id)).toString());
        if (page == PsPage::Responsable1) {
            const PsTelephones &t = kPsTelephones[index];
            const TPageResponsable1 *r1 = form->TabAdresse;
            EXPECT_EQ(r1->edTelDomicile->text(), QString::fromUtf8(t.domicile));
            EXPECT_EQ(r1->edTelBureau->text(), QString::fromUtf8(t.bureau));
            EXPECT_FALSE(r1->edTelDomicile->isModified());
            EXPECT_FALSE(r1->edTelDomicile->isUndoAvailable());
            QStringList attendus, montres;
            for (const char *tel : {t.domicile, t.bureau, t.troisieme})
                if (*tel)
                    attendus << QString::fromUtf8(tel);
            for (int i = 0; i < r1->cmbSms->count(); ++i)
                montres << r1->cmbSms->itemText(i);
            EXPECT_EQ(montres, attendus);
            EXPECT_EQ(r1->cmbSms->currentText(), QString::fromUtf8(t.sms));
            EXPECT_EQ(r1->cmbSms->currentIndex(), attendus.isEmpty() ? -1 : 0);
        } else if (page == PsPage::Historique) {
            const TPageHistorique *h = form->TabHistorique;
            ASSERT_EQ(h->DCTreeGrid1->topLevelItemCount(), 1);
            EXPECT_EQ(h->DCTreeGrid1->currentItem(), h->DCTreeGrid1->topLevelItem(0));
            const tEtudeEleve *etude = h->EtudeDeLigne(h->DCTreeGrid1->currentItem());
            ASSERT_NE(etude, nullptr);
            EXPECT_EQ(etude->ETUDE_ID,
                      Lit(QStringLiteral("SELECT ETUDE_ID FROM ETUDES WHERE ELEVE_ID = %1").arg(id)).toInt());
        } else if (page == PsPage::Etudes) {
            EXPECT_EQ(form->TabEtudes->edCodeClasse->text(),
                      Lit(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1").arg(id)).toString());
        }
    }

    QList<int> eleves;
};

TEST_F(PagesSuccessivesTest, ThePageShownHoldsTheShownPupilsValues)
{
    Prepare();
    if (HasFatalFailure())
        return;
    for (const PsSequence &sequence : PsSequences()) {
        SCOPED_TRACE(std::string(sequence.nom));
        // Each sequence starts from the first page of the first pupil.
        ShowPage(form->TabDonneeGenerale);
        Show(Pupil(eleves[0]));
        int affiche = 0;
        for (std::size_t n = 0; n < sequence.etapes.size(); ++n) {
            const PsEtape &e = sequence.etapes[n];
            SCOPED_TRACE("step " + std::to_string(n + 1));
            if (e.eleve != affiche)
                Show(Pupil(eleves[e.eleve]));
            affiche = e.eleve;
            ShowPage(Page(e.page));
            ASSERT_EQ(form->pgControl->currentWidget(), Page(e.page));
            Verifie(e.page, e.eleve);
            if (e.tapeSansQuitter) {
                // Typed and erased: the same text, but an edit to undo.
                QLineEdit *tel = form->TabAdresse->edTelDomicile;
                tel->end(false);
                tel->insert(QStringLiteral("9"));
                tel->backspace();
                ASSERT_TRUE(tel->isModified());
            }
        }
    }
}

} // namespace etudianttest
