/*
 * Shows the user's row of the shared QryUtilisateur query and lets one value in it, the counter,
 * be changed. showEvent rereads the row and fills the fields. Leaving the counter and closing the
 * dialog both go through edNumJusExit, which checks the text, asks for confirmation and posts. The
 * modified flag of edNumJus links these steps: it says whether there is anything to check, so it
 * is cleared after each fill and each settled answer. done() refuses to close while the text is
 * unacceptable.
 */
#include "absences/ui/DlgUtilisateur.h"

#include "absences/StatistiquesAbsences.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *ChampUtilisateur(QWidget *parent, const char *nom)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nom));
    e->setReadOnly(true);
    return e;
}

} // namespace

TFrmUtilisateur::TFrmUtilisateur(QWidget *parent)
    : QDialog(parent), m_utilisateur(DataModule1->QryUtilisateur)
{
    setObjectName(QStringLiteral("FrmUtilisateur"));
    setWindowTitle(QStringLiteral("Infos"));
    auto *v = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Information Utilisateur"), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    titre->setFont(f);
    v->addWidget(titre);
    auto *form = new QFormLayout;
    edCode = ChampUtilisateur(this, "edCode");
    edNom = ChampUtilisateur(this, "edNom");
    edPrenom = ChampUtilisateur(this, "edPrenom");
    edNumJus = new QLineEdit(this);
    edNumJus->setObjectName(QStringLiteral("edNumJus"));
    form->addRow(QStringLiteral("Code Utilisateur:"), edCode);
    form->addRow(QStringLiteral("Nom:"), edNom);
    form->addRow(QStringLiteral("Prénom:"), edPrenom);
    form->addRow(QStringLiteral("Dernier Justificatif Attribué:"), edNumJus);
    v->addLayout(form);
    auto *h = new QHBoxLayout;
    h->addStretch();
    btnFermer = new QPushButton(QStringLiteral("Fermer"), this);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    // Enter belongs to the counter, not to the button.
    btnFermer->setAutoDefault(false);
    h->addWidget(btnFermer);
    v->addLayout(h);
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::accept);
    // The result is dropped here because leaving the field cannot be refused; only done() acts on
    // it.
    connect(edNumJus, &QLineEdit::editingFinished, this, [this] { edNumJusExit(); });
}

int TFrmUtilisateur::CompteurStocke()
{
    // With the query closed or empty the counter counts as 0, so edNumJusExit still has a value to
    // compare with.
    if (!m_utilisateur.Active() || m_utilisateur.IsEmpty())
        return 0;
    return m_utilisateur.FieldByName(QStringLiteral("CPT_JUSTIFICATIF")).AsInteger();
}

void TFrmUtilisateur::showEvent(QShowEvent *event)
{
    // What the dialog shows is what its post is compared with: the grids'
    // draws since the login are read now.
    if (m_utilisateur.Active() && m_utilisateur.State() == TDataSetState::dsBrowse) {
        // Done in browse state only, so that an edit under way on this shared query is not cut off
        // by the Close.
        m_utilisateur.Close();
        m_utilisateur.Open();
    }
    const bool ligne = m_utilisateur.Active() && !m_utilisateur.IsEmpty();
    auto texte = [this, ligne](const char *colonne) -> QString {
        return ligne ? m_utilisateur.FieldByName(QLatin1String(colonne)).AsString() : QString();
    };
    edCode->setText(texte("USER_CODE"));
    edNom->setText(texte("NOM"));
    edPrenom->setText(texte("PRENOM"));
    edNumJus->setEnabled(ligne);
    edNumJus->setText(ligne ? QString::number(CompteurStocke()) : QString());
    edNumJus->setModified(false);
    QDialog::showEvent(event);
}

// Returns true when the dialog may close: text untouched, equal to the stored value, declined,
// saved, or put back after a failed save. With 120 stored, 120 retyped asks nothing, 125 asks and
// then posts, and -3 is refused with false.
bool TFrmUtilisateur::edNumJusExit()
{
    if (!edNumJus->isModified())
        return true;
    const int stocke = CompteurStocke();
    const std::optional<int> valeur = EntierSaisi(edNumJus->text());
    if (!valeur || *valeur < 0) {
        // Leaving the field and closing would warn twice about one text.
        if (edNumJus->text() != m_texteRefuse) {
            // Stored before the box opens: if the box taking the focus signals another exit, the
            // text is already known as refused.
            m_texteRefuse = edNumJus->text();
            ShowWarning(
                QStringLiteral("Le dernier justificatif attribué doit être un nombre entier positif : "
                               "rien n'a été enregistré."));
        }
        // The modified flag stays set, so the same text is checked again at the next exit.
        return false;
    }
    m_texteRefuse.reset();
    // Cleared before the question is asked, so that an exit signalled while the box is open
    // returns at once instead of asking again.
    edNumJus->setModified(false);
    if (*valeur == stocke)
        return true;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous la modification du compteur de justificatif ?"))) {
        edNumJus->setText(QString::number(stocke));
        edNumJus->setModified(false);
        return true;
    }
    try {
        // Inside the try, so that an Exception thrown by the right check ends like a failed post:
        // message shown, stored value back in the field.
        ExigeDroit();
        m_utilisateur.Edit();
        m_utilisateur.FieldByName(QStringLiteral("CPT_JUSTIFICATIF")).SetAsInteger(*valeur);
        m_utilisateur.Post();
    } catch (const Exception &e) {
        // Leaves edit state after a failure; showEvent rereads the row only in browse state.
        if (m_utilisateur.State() != TDataSetState::dsBrowse)
            m_utilisateur.Cancel();
        ShowError(e.Message());
        edNumJus->setText(QString::number(CompteurStocke()));
    }
    edNumJus->setModified(false);
    return true;
}

// QDialog's accept and reject both end here, so Escape and the title bar's close button pass the
// same check as the button.
void TFrmUtilisateur::done(int result)
{
    // A text that is no number keeps the dialog open for a correction.
    if (!edNumJusExit())
        return;
    QDialog::done(result);
}

void InstallDlgUtilisateur()
{
    ShellHooks().InformationsUtilisateur = [](TFrmMain &main) {
        TFrmUtilisateur dlg(&main);
        ShowModal(dlg);
    };
}
