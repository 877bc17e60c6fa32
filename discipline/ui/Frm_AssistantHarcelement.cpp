/*
 * Lays out the first page of a harassment report: the list of steps on the left, the declarant's
 * fields on the right and the buttons below them. The window has no page change and reads none of
 * its fields; "Annuler" is the one button that acts, and it closes the dialog.
 */
#include "discipline/ui/Frm_AssistantHarcelement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds a button to the end of the bar, so the order of the calls is the order on screen, left to
// right.
QPushButton *BoutonAssistantHarcelement(QWidget *parent, QHBoxLayout *barre, const char *nom,
                                        const QString &texte)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    // Buttons in a QDialog are auto-default, so without this Enter typed in the name field could
    // press one and close the window.
    b->setAutoDefault(false);
    barre->addWidget(b);
    return b;
}

} // namespace

TFrmAssistantHarcelement::TFrmAssistantHarcelement(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantHarcelement"));
    setWindowTitle(QStringLiteral("Rédaction d'un signalement"));
    auto *racine = new QHBoxLayout(this);

    auto *etapes = new QVBoxLayout;
    const QStringList noms = {QStringLiteral("Déclarant"),  QStringLiteral("Victime"),
                              QStringLiteral("Témoins"),    QStringLiteral("Auteurs"),
                              QStringLiteral("Faits"),      QStringLiteral("Lieux"),
                              QStringLiteral("Chronologie")};
    // Index 0 gives the text "1. Déclarant" and the object name "lblEtape1"; both count from 1,
    // unlike the list.
    for (int i = 0; i < noms.size(); ++i) {
        auto *l = new QLabel(QString::number(i + 1) + QStringLiteral(". ") + noms.at(i), this);
        l->setObjectName(QStringLiteral("lblEtape%1").arg(i + 1));
        // Bold marks the current step. It is set once here, for the first step, which matches the
        // fields shown on the right.
        if (i == 0) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        etapes->addWidget(l);
    }
    etapes->addStretch();
    racine->addLayout(etapes);

    auto *droite = new QVBoxLayout;
    auto *champs = new QFormLayout;
    cmbStatutDeclarant = new QComboBox(this);
    cmbStatutDeclarant->setObjectName(QStringLiteral("cmbStatutDeclarant"));
    // The first entry is preselected, as Qt does when items go into an empty combo, so the status
    // is never blank at opening.
    cmbStatutDeclarant->addItems(
        {QStringLiteral("Témoin"), QStringLiteral("Victime"), QStringLiteral("Intervenant institutionel")});
    champs->addRow(QStringLiteral("Statut du déclarant : "), cmbStatutDeclarant);
    cmbTypeDeclarant = new QComboBox(this);
    cmbTypeDeclarant->setObjectName(QStringLiteral("cmbTypeDeclarant"));
    cmbTypeDeclarant->addItems({QStringLiteral("Professeur"), QStringLiteral("Eleve")});
    champs->addRow(QStringLiteral("Type de déclarant : "), cmbTypeDeclarant);
    edtNomPrenom = new QLineEdit(this);
    edtNomPrenom->setObjectName(QStringLiteral("edtNomPrenom"));
    champs->addRow(QStringLiteral("Nom et prénom : "), edtNomPrenom);
    droite->addLayout(champs);
    // Takes up the spare height, keeping the fields at the top and the buttons at the bottom.
    droite->addStretch();

    auto *barre = new QHBoxLayout;
    barre->addStretch();
    btnPrecedent = BoutonAssistantHarcelement(this, barre, "btnPrecedent", QStringLiteral("Précédent"));
    btnSuivant = BoutonAssistantHarcelement(this, barre, "btnSuivant", QStringLiteral("Suivant"));
    btnAnnuler = BoutonAssistantHarcelement(this, barre, "btnAnnuler", QStringLiteral("Annuler"));
    btnValider = BoutonAssistantHarcelement(this, barre, "btnValider", QStringLiteral("Valider"));
    // Nothing is recorded: the buttons that would move or keep a report stay inert.
    for (QPushButton *b : {btnPrecedent, btnSuivant, btnValider})
        b->setEnabled(false);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    droite->addLayout(barre);
    // The stretch of 1 gives the extra width to the fields when the window grows; the step list
    // keeps its natural width.
    racine->addLayout(droite, 1);
    resize(640, 360);
}
