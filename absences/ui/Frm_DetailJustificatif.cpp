/*
 * Edits one justification through a list of models, a number and a remarks box. The constructor
 * fills the controls from the two pointers it is given, and BitBtn1Click hands the entries to
 * AppliqueDetailJustificatif, whose result decides whether the dialog ends. Neither pointer is
 * owned, so both objects must outlive the dialog.
 */
#include "absences/ui/Frm_DetailJustificatif.h"

#include "absences/GrilleAbsences.h"
#include "core/ui/LargeurColonne.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Each model in bold in its own colour, "code : label".
class TDelegueModeles : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole row itself without calling the base class, so the highlight and text colour
    // do not follow the style. save and restore keep the font and pen of one row from leaking into
    // the next. The delegate serves the popup list; the closed box is drawn by the style.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus))
            painter->fillRect(option.rect, QColor(0xFF, 0xFF, 0xCC));
        else
            painter->fillRect(option.rect, option.palette.base());
        QFont f = option.font;
        f.setBold(true);
        painter->setFont(f);
        // The colour is the one the dialog's constructor stored under ForegroundRole for this row.
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

TFrmDetailJustificatif::TFrmDetailJustificatif(TModeleJustificatifs *modeles,
                                               TJustificatifAbsence *justificatif, QWidget *parent)
    : QDialog(parent), m_modeles(modeles), m_justificatif(justificatif)
{
    setObjectName(QStringLiteral("FrmDetailJustificatif"));
    setWindowFlag(Qt::Tool);
    setWindowTitle(QStringLiteral("Détail du Justificatif"));
    auto *col = new QVBoxLayout(this);
    col->addWidget(new QLabel(QStringLiteral("Détail du justificatif")));
    auto *form = new QFormLayout;
    cmbJustificatif = new QComboBox;
    cmbJustificatif->setObjectName(QStringLiteral("cmbJustificatif"));
    cmbJustificatif->setItemDelegate(new TDelegueModeles(cmbJustificatif));
    edNumero = new QLineEdit;
    edNumero->setObjectName(QStringLiteral("edNumero"));
    memRemarques = new QPlainTextEdit;
    memRemarques->setObjectName(QStringLiteral("memRemarques"));
    LieAColonne(memRemarques, QStringLiteral("JUSTIFICATIFS"), QStringLiteral("REMARQUES"));
    form->addRow(QStringLiteral("Justificatif:"), cmbJustificatif);
    form->addRow(QStringLiteral("Numéro:"), edNumero);
    form->addRow(QStringLiteral("Remarques:"), memRemarques);
    col->addLayout(form);
    auto *boutons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Modifier"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Fermer"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    boutons->addStretch();
    boutons->addWidget(BitBtn1);
    boutons->addWidget(BitBtn2);
    col->addLayout(boutons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmDetailJustificatif::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The list starts empty, so model i lands in row i and setItemData reaches the row just added.
    // Each row carries its model's pointer, which BitBtn1Click casts back to the same type. Null
    // modeles leaves the list empty. When no model matches the justification, the first row stays
    // current, as Qt selects it on insertion.
    for (int i = 0; m_modeles && i < m_modeles->Count(); ++i) {
        TModeleJustificatif *m = m_modeles->GetItem(i);
        cmbJustificatif->addItem(m->Code + QStringLiteral(" : ") + m->Libelle,
                                 QVariant::fromValue<void *>(m));
        cmbJustificatif->setItemData(i, CouleurModele(m->Couleur), Qt::ForegroundRole);
        if (m_justificatif && m == m_justificatif->Modele)
            cmbJustificatif->setCurrentIndex(i);
    }
    if (m_justificatif) {
        edNumero->setText(QString::number(m_justificatif->Numero));
        memRemarques->setPlainText(m_justificatif->Remarques);
    }
}

// Ends in one of three ways. A successful apply accepts; a false result with a whole number
// rejects; a false result with a text such as "12a" leaves the dialog open. Without a
// justification there is nothing to change and it rejects at once.
void TFrmDetailJustificatif::BitBtn1Click()
{
    if (!m_justificatif)
        return reject();
    bool entier = false;
    // The value is dropped; only the flag matters, to tell the two false results apart below. An
    // empty text or one too large for an int, such as 3000000000, also counts as not whole.
    edNumero->text().trimmed().toInt(&entier);
    // Null when the list is empty, since the current data is then an invalid variant.
    auto *modele = static_cast<TModeleJustificatif *>(cmbJustificatif->currentData().value<void *>());
    if (AppliqueDetailJustificatif(*m_justificatif, modele, edNumero->text(), memRemarques->toPlainText()))
        accept();
    else if (entier) // answered No: nothing changed, the dialog ends without OK
        reject();
    // a number that is not whole: the dialog stays open for a correction
}
