// The "Justificatifs" page of the school parameters: each button writes the
// models at once through the year's collection, a refusal is shown and keeps
// what was typed.
#include "absences/ui/PageJustificatifs.h"
#include "absences/tests/AbsencesFixture.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/PagesParam.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using M = MessageAnswer;

class PageJustificatifs : public AbsencesDb
{
protected:
    PageJustificatifs() : AbsencesDb({8, 0, kYear})
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")));
    }
    ~PageJustificatifs() override { main.reset(); }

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
    QPushButton *TPageJustificatifs::*bouton;
    QList<M> reponses;
    QStringList boites;
    const char *requete; // what the step leaves in the database
    const char *attendu;
};

TEST_F(PageJustificatifs, ButtonsWriteAndRefusalsKeepTheInput)
{
    AddJustification(medical);
    const QString confirmation =
        QStringLiteral("Confirmez-vous la suppression définitive cette information ?");
    const TEtape etapes[] = {
        {"ajout",
         nullptr,
         "Dispense de sport",
         "d",
         1,
         &TPageJustificatifs::btnAjouterJustificatif,
         {},
         {},
         "SELECT CODE_JUSTIF || TYPE_JUSTIF || COALESCE(FLG_OBSOLETE, 0) FROM TYPE_JUSTIF "
         "WHERE LIBELLE = 'Dispense de sport'",
         "D10"},
        {"modification",
         "Dispense de sport",
         "Dispense d'éducation physique",
         "E",
         2,
         &TPageJustificatifs::btnModifierJustificatif,
         {},
         {},
         "SELECT CODE_JUSTIF || TYPE_JUSTIF || COALESCE(FLG_OBSOLETE, 0) FROM TYPE_JUSTIF "
         "WHERE LIBELLE = 'Dispense d''éducation physique'",
         "E20"},
        {"obsolète",
         "Dispense d'éducation physique",
         "Dispense d'éducation physique",
         "E",
         2,
         &TPageJustificatifs::btnObsoleteJustificatif,
         {},
         {},
         "SELECT CODE_JUSTIF || TYPE_JUSTIF || COALESCE(FLG_OBSOLETE, 0) FROM TYPE_JUSTIF "
         "WHERE LIBELLE = 'Dispense d''éducation physique'",
         "E21"},
        {"remis en service",
         "Dispense d'éducation physique",
         "Dispense d'éducation physique",
         "E",
         2,
         &TPageJustificatifs::btnObsoleteJustificatif,
         {},
         {},
         "SELECT CODE_JUSTIF || TYPE_JUSTIF || COALESCE(FLG_OBSOLETE, 0) FROM TYPE_JUSTIF "
         "WHERE LIBELLE = 'Dispense d''éducation physique'",
         "E20"},
        {"modèle utilisé",
         "Certificat médical",
         "Certificat médical",
         "M",
         0,
         &TPageJustificatifs::btnSupprimerJustificatif,
         {M::Yes, M::Ok},
         {confirmation,
          QStringLiteral("Cet type de justificatif est actuellement attribué à un ou plusieur élèves.")},
         "SELECT COUNT(*) FROM TYPE_JUSTIF WHERE LIBELLE = 'Certificat médical'",
         "1"},
        {"présence fixe",
         "Présent",
         "Présent partout",
         "P",
         2,
         &TPageJustificatifs::btnModifierJustificatif,
         {M::Ok},
         {QStringLiteral("Le justificatif « Présent » est fixe : il ne peut être ni modifié ni supprimé.")},
         "SELECT LIBELLE FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = 19",
         "Présent"},
        {"suppression refusée par l'utilisateur",
         "Dispense d'éducation physique",
         "Dispense d'éducation physique",
         "E",
         2,
         &TPageJustificatifs::btnSupprimerJustificatif,
         {M::No},
         {confirmation},
         "SELECT COUNT(*) FROM TYPE_JUSTIF WHERE LIBELLE = 'Dispense d''éducation physique'",
         "1"},
        {"suppression",
         "Dispense d'éducation physique",
         "Dispense d'éducation physique",
         "E",
         2,
         &TPageJustificatifs::btnSupprimerJustificatif,
         {M::Yes},
         {confirmation},
         "SELECT COUNT(*) FROM TYPE_JUSTIF WHERE LIBELLE = 'Dispense d''éducation physique'",
         "0"},
        {"code vide",
         nullptr,
         "Retour",
         "",
         0,
         &TPageJustificatifs::btnAjouterJustificatif,
         {M::Ok},
         {QStringLiteral("Le code du justificatif doit être une seule lettre.")},
         "SELECT COUNT(*) FROM TYPE_JUSTIF WHERE LIBELLE = 'Retour'",
         "0"},
    };

    TFrmParam frm;
    auto *page = dynamic_cast<TPageJustificatifs *>(PageParam(frm, QStringLiteral("Justificatifs")));
    ASSERT_NE(page, nullptr);
    TModeleJustificatifs &modelesAnnee = *main->Ecole()->GetModeleJustificatifs();
    for (const TEtape &e : etapes) {
        SCOPED_TRACE(e.nom);
        if (e.selection)
            ASSERT_TRUE(SelectionneLigne(page->lvJustificatifs, QString::fromUtf8(e.selection)));
        page->edLibelleJustificatif->setText(QString::fromUtf8(e.libelle));
        page->edCodeJustificatif->setText(QString::fromUtf8(e.code));
        page->cmbTypeJustificatif->setCurrentIndex(e.type);
        ScriptedMessageResponder boites;
        for (M r : e.reponses)
            boites.Script(r);
        (page->*e.bouton)->click();
        QStringList montrees;
        for (const MessageRequest &b : boites.Shown())
            montrees << b.text;
        EXPECT_EQ(montrees, e.boites);
        EXPECT_EQ(FirstValue(QString::fromUtf8(e.requete)).toString(), QString::fromUtf8(e.attendu));
        // The list and the year's models follow the table; what was typed
        // stays in the edit.
        const int lignes = FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_JUSTIF")).toInt();
        EXPECT_EQ(page->lvJustificatifs->topLevelItemCount(), lignes);
        EXPECT_EQ(modelesAnnee.Count(), lignes);
        EXPECT_EQ(page->edLibelleJustificatif->text(), QString::fromUtf8(e.libelle));
    }
}

} // namespace
