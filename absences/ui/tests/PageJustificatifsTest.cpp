// The "Justificatifs" page of the school parameters: each button writes the
// models at once through the year's collection, a refusal is shown and keeps
// what was typed.
#include "absences/ui/PageJustificatifs.h"
#include "absences/tests/AbsencesFixture.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/PagesParam.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using M = MessageAnswer;

// Plays a sequence of edits on the justification models through the buttons of the settings page,
// then compares three views after each step: the TYPE_JUSTIF table, the page's list and the year's
// collection held by the open school. The steps are rows of a table run by a single loop, and they
// build on one another. Etat condenses a stored model into a short string that a row can state as
// its expectation.
class PageJustificatifs : public AbsencesDb
{
protected:
    PageJustificatifs() : AbsencesDb({8, 0, kYear})
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")));
    }
    ~PageJustificatifs() override { main.reset(); }

    // Code, type and obsolete flag of the model of that label; empty when none.
    static QString Etat(const char *libelle)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT CODE_JUSTIF, TYPE_JUSTIF, FLG_OBSOLETE FROM TYPE_JUSTIF "
                                   "WHERE LIBELLE = :sLibelle"));
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(QString::fromUtf8(libelle));
        q.Open();
        // Code, type and flag are joined without separator: "E21" is code E, type 2, obsolete 1.
        // The null string returned when no row matches compares equal to the "" written in the
        // steps.
        return q.Eof() ? QString()
                       : q.Fields(0).AsString() + q.Fields(1).AsString() +
                             QString::number(q.Fields(2).AsInteger());
    }

    // Declared before `main`, so it is built before the constructor body opens the window and
    // destroyed after the window is gone.
    PagesParamInstallees pages{&InstallParamJustificatifs};
    std::unique_ptr<TFrmMain> main;
};

struct TEtape
{
    const char *nom;
    const char *selection; // null: none chosen
    const char *libelle;
    const char *code;
    int type;
    // A pointer to member, so the table can name a button before the page exists; the loop binds
    // it with `page->*`.
    QPushButton *TPageJustificatifs::*bouton;
    QList<M> reponses;
    QStringList boites;
    const char *modele; // the label whose row the step leaves
    const char *etat;   // as Etat reads it
};

TEST_F(PageJustificatifs, ButtonsWriteAndRefusalsKeepTheInput)
{
    // Gives the medical model a use, without which its deletion below would not be refused.
    AddJustification(medical);
    const QString conf = QStringLiteral("Confirmez-vous la suppression définitive cette information ?");
    const QString utilise =
        QStringLiteral("Cet type de justificatif est actuellement attribué à un ou plusieur élèves.");
    const QString fixe =
        QStringLiteral("Le justificatif « Présent » est fixe : il ne peut être ni modifié ni supprimé.");
    const QString sansCode = QStringLiteral("Le code du justificatif doit être une seule lettre.");
    using P = TPageJustificatifs;
    const auto ajout = &P::btnAjouterJustificatif, modif = &P::btnModifierJustificatif,
               obso = &P::btnObsoleteJustificatif, supp = &P::btnSupprimerJustificatif;
    const char *d = "Dispense d'éducation physique";
    const char *medic = "Certificat médical";
    // Order matters: the model added as D10 is renamed and becomes E20, goes to E21 and back to
    // E20 with the same button, survives a deletion answered No and disappears on Yes. The step on
    // the model in use needs two answers, Yes to the confirmation and Ok to the refusal that
    // follows.
    const TEtape etapes[] = {
        {"ajout", nullptr, "Dispense de sport", "d", 1, ajout, {}, {}, "Dispense de sport", "D10"},
        {"modification", "Dispense de sport", d, "E", 2, modif, {}, {}, d, "E20"},
        {"obsolète", d, d, "E", 2, obso, {}, {}, d, "E21"},
        {"remis en service", d, d, "E", 2, obso, {}, {}, d, "E20"},
        {"modèle utilisé", medic, medic, "M", 0, supp, {M::Yes, M::Ok}, {conf, utilise}, medic, "M00"},
        {"présence fixe", "Présent", "Présent partout", "P", 2, modif, {M::Ok}, {fixe}, "Présent", "P20"},
        {"suppression refusée par l'utilisateur", d, d, "E", 2, supp, {M::No}, {conf}, d, "E20"},
        {"suppression", d, d, "E", 2, supp, {M::Yes}, {conf}, d, ""},
        {"code vide", nullptr, "Retour", "", 0, ajout, {M::Ok}, {sansCode}, "Retour", ""},
    };

    TFrmParam frm;
    auto *page = dynamic_cast<TPageJustificatifs *>(PageParam(frm, QStringLiteral("Justificatifs")));
    ASSERT_NE(page, nullptr);
    TModeleJustificatifs &modelesAnnee = *main->Ecole()->GetModeleJustificatifs();
    for (const TEtape &e : etapes) {
        SCOPED_TRACE(e.nom);
        // The row is selected before the fields are filled, so that the typed values prevail over
        // whatever selecting puts in them. Steps without a selection leave the list as the
        // previous step left it.
        if (e.selection)
            ASSERT_TRUE(SelectionneLigne(page->lvJustificatifs, QString::fromUtf8(e.selection)));
        page->edLibelleJustificatif->setText(QString::fromUtf8(e.libelle));
        page->edCodeJustificatif->setText(QString::fromUtf8(e.code));
        page->cmbTypeJustificatif->setCurrentIndex(e.type);
        EXPECT_EQ(CliqueRepondant(page->*e.bouton, e.reponses), e.boites);
        EXPECT_EQ(Etat(e.modele), QString::fromUtf8(e.etat));
        // The list and the year's models follow the table; what was typed
        // stays in the edit.
        const int lignes = FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_JUSTIF")).toInt();
        EXPECT_EQ(page->lvJustificatifs->topLevelItemCount(), lignes);
        EXPECT_EQ(modelesAnnee.Count(), lignes);
        EXPECT_EQ(page->edLibelleJustificatif->text(), QString::fromUtf8(e.libelle));
    }
}

} // namespace
