/*
 * Lets the user write a short message and insert bracketed field tags from a popup menu. Whatever
 * changes the memo, whether typing, a tag or SetTexte(), ends in Memo1Change(), which cuts the
 * text to kLongueurMax, enables Valider and updates the counter. The mode given to SetTexte() only
 * decides whether the Seuil d'alerte field is offered.
 */
#include "fees/ui/Frm_TexteSMS.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmTexteSMS::TFrmTexteSMS(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTexteSMS"));
    setWindowTitle(QStringLiteral("Préparation pour l'envoi de SMS"));
    auto *racine = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Communication SMS"), this);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    racine->addWidget(titre);
    racine->addWidget(new QLabel(QStringLiteral("Veuillez introduire le message à envoyer:"), this));
    racine->addWidget(new QLabel(QStringLiteral("(Maximum 150 caractères.)"), this));
    auto *ligneMemo = new QHBoxLayout;
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    ligneMemo->addWidget(Memo1, 1);
    btnInserer = new QPushButton(QStringLiteral("..."), this);
    btnInserer->setObjectName(QStringLiteral("btnInserer"));
    btnInserer->setToolTip(QStringLiteral("Insérer un champ"));
    ligneMemo->addWidget(btnInserer, 0, Qt::AlignTop);
    racine->addLayout(ligneMemo);
    auto *ligneCompte = new QHBoxLayout;
    ligneCompte->addWidget(new QLabel(QStringLiteral("Nombre de caractère restants :"), this));
    lblNombreCaractere = new QLabel(this);
    lblNombreCaractere->setObjectName(QStringLiteral("lblNombreCaractere"));
    ligneCompte->addWidget(lblNombreCaractere);
    ligneCompte->addStretch(1);
    racine->addLayout(ligneCompte);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("&Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnCancel);
    racine->addLayout(boutons);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action keeps its own copy of the tag, captured by value: the lambda's parameters are
    // gone by the time the user picks an entry.
    auto champ = [this](const char *nom, const QString &libelle, const QString &texte) {
        QAction *a = PopupMenu1->addAction(libelle);
        a->setObjectName(QLatin1String(nom));
        connect(a, &QAction::triggered, this, [this, texte] { Insere(texte); });
        return a;
    };
    miSolde = champ("miSolde", QStringLiteral("Solde du compte"), QStringLiteral("[Solde]"));
    miCompteBancaire = champ("miCompteBancaire", QStringLiteral("N° de compte école"), QStringLiteral("[CompteBancaire]"));
    miCommunication =
        champ("miCommunication", QStringLiteral("Communication structurée"), QStringLiteral("[Communication_Bank]"));
    miSeuil = champ("miSeuil", QStringLiteral("Seuil d'alerte"), QStringLiteral("[Montant]"));
    miPrenom = champ("miPrenom", QStringLiteral("Prenom"), QStringLiteral("[PrenomEleve]"));

    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFrmTexteSMS::Memo1Change);
    connect(btnInserer, &QPushButton::clicked, this, &TFrmTexteSMS::btnInsererClick);
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once by hand, since nothing has changed the memo yet: Valider starts disabled and the
    // counter shows 150.
    Memo1Change();
}

// Replaces whatever was typed. A text longer than the limit is cut at once by Memo1Change().
void TFrmTexteSMS::SetTexte(const QString &texte, int mode)
{
    m_mode = mode;
    Memo1->setPlainText(texte);
    Memo1Change();
}

void TFrmTexteSMS::Memo1Change()
{
    QString texte = Memo1->toPlainText();
    // The memo holds no more than the message may.
    if (texte.size() > kLongueurMax) {
        // Without the blocker, setPlainText() would emit textChanged and enter this slot again. It
        // also puts the cursor back at the start, hence the move to the end. With 153 characters,
        // the first 150 stay and the counter shows 0.
        const QSignalBlocker bloque(Memo1);
        texte.truncate(kLongueurMax);
        Memo1->setPlainText(texte);
        QTextCursor c = Memo1->textCursor();
        c.movePosition(QTextCursor::End);
        Memo1->setTextCursor(c);
    }
    // A text of blanks alone counts as empty, though its blanks still use up the count.
    btnValider->setEnabled(!texte.trimmed().isEmpty());
    const int reste = kLongueurMax - int(texte.size());
    lblNombreCaractere->setText(reste > 0 ? QString::number(reste) : QStringLiteral("0"));
}

void TFrmTexteSMS::showEvent(QShowEvent *event)
{
    miSeuil->setVisible(m_mode != 1);
    QDialog::showEvent(event);
}

QPoint TFrmTexteSMS::PositionMenu() const
{
    // The button's geometry is relative to the dialog, so the dialog does the mapping to the
    // screen. A button with left 300 and bottom 80 gives the point (310, 90) before mapping.
    const QRect r = btnInserer->geometry();
    return mapToGlobal(QPoint(r.left() + 10, r.bottom() + 10));
}

void TFrmTexteSMS::btnInsererClick()
{
    // Set again at each opening, because SetTexte() may have changed the mode since the dialog was
    // shown.
    miSeuil->setVisible(m_mode != 1);
    PopupMenu1->popup(PositionMenu());
}

// Inserts at the cursor and replaces a selection, if there is one. The tag itself counts toward
// the limit: "[Solde]" takes 7 of the 150 characters.
void TFrmTexteSMS::Insere(const QString &champ)
{
    Memo1->textCursor().insertText(champ);
}
