/*
 * A small modal dialog that takes a label and an amount, and the function that turns its answer
 * into a saved fee row of a pupil. accept lets the dialog close only when the amount parses, and
 * Montant parses the same text again for the caller. AjouteMontantEleve adds the row to the
 * pupil's list first, then saves, and takes the row out again if the save fails.
 */
#include "fees/ui/Frm_Paiement.h"

#include "core/SaveTransaction.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/Class_FraisEleve.h"
#include "model/student/Class_Eleve.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmPaiement::TFrmPaiement(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPaiement"));
    setWindowTitle(QStringLiteral("Ajout d'un paiement ou d'un impayé"));
    auto *racine = new QVBoxLayout(this);
    auto *champs = new QFormLayout;
    edLibelle = new QLineEdit(this);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    edMontant = new QLineEdit(this);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    champs->addRow(QStringLiteral("Libellé :"), edLibelle);
    champs->addRow(QStringLiteral("Montant :"), edMontant);
    racine->addLayout(champs);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnAjout = new QPushButton(QStringLiteral("&Ajouter"), this);
    btnAjout->setObjectName(QStringLiteral("btnAjout"));
    // Enter in either field acts as this button, and so goes through the check in accept.
    btnAjout->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    boutons->addWidget(btnAjout);
    boutons->addWidget(btnCancel);
    racine->addLayout(boutons);

    connect(btnAjout, &QPushButton::clicked, this, &TFrmPaiement::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// To be called before the dialog is shown. An amount of 1234.5 is first written "1234.50", then
// shown as "1234,50", a form that accept can read back.
void TFrmPaiement::PrepareModification(const QString &libelle, Currency montant)
{
    setWindowTitle(QStringLiteral("Modification d'un paiement ou d'un impayé"));
    btnAjout->setText(QStringLiteral("Modifier"));
    edLibelle->setText(libelle);
    // Shown as typed back: decimal comma, no grouping, two decimals.
    edMontant->setText(QString::number(montant.ToDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// The result of the parse is not looked at here: it is accept that guarantees a readable text, so
// call this only after the dialog was accepted.
Currency TFrmPaiement::Montant() const
{
    Currency montant;
    LitMontantSaisi(edMontant->text(), montant);
    return montant;
}

void TFrmPaiement::accept()
{
    Currency montant;
    if (!LitMontantSaisi(edMontant->text(), montant)) {
        // The dialog stays open so that the amount can be corrected.
        ShowWarning(kMontantInvalide);
        edMontant->setFocus();
        return;
    }
    QDialog::accept();
}

// The dialog lives on the stack until the function returns, so its fields can still be read after
// it has closed.
bool AjouteMontantEleve(QWidget *parent, TEleve &eleve)
{
    TFrmPaiement dialogue(parent);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return false;
    TAllFraisEleve *frais = eleve.GetFraisEleve();
    auto *ligne = new TFraisEleve;
    ligne->LISTEFRAIS_ID = 0;
    ligne->REMARQUE = dialogue.edLibelle->text();
    ligne->MONTANT_DU = dialogue.Montant();
    frais->Add(ligne); // a typed row is never refused
    // EAbort ends the attempt without a message, other exceptions are shown; both then fall
    // through to the undo below.
    try {
        SaveDansTransaction(*frais);
        return true;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // Nothing reached the database: the row goes with the failure.
    frais->Remove(ligne);
    // Remove only takes the row off the list, so it is freed here. The order matters: freed first,
    // the list would still hold a dead pointer.
    delete ligne;
    return false;
}
