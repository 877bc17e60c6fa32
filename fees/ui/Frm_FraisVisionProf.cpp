/*
 * Shows a tree with one bold top row for each fee that BuildTeacherFeeView returns and, beneath
 * it, one row per pupil. Init only stores the school and teacher id, so it has to run before the
 * window is shown; a later call reaches the screen at the next show or MSG_ANNEE_CHANGEE. Both
 * events end in BuildTree, which rebuilds all the rows from the stored pair.
 */
#include "fees/ui/Frm_FraisVisionProf.h"

#include "fees/VuesPaiement.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmFraisVisionProf::TFrmFraisVisionProf(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmFraisVisionProf"));
    setWindowTitle(QStringLiteral("Suivi du paiement des activités"));
    tvFrais = new QTreeWidget(this);
    tvFrais->setObjectName(QStringLiteral("tvFrais"));
    tvFrais->setColumnCount(3);
    tvFrais->setHeaderLabels({QStringLiteral("Nom et prénom de l'élève"), QStringLiteral("Classe"),
                              QStringLiteral("En ordre de paiement")});
    tvFrais->setColumnWidth(0, 350);
    tvFrais->setColumnWidth(1, 140);
    tvFrais->setColumnWidth(2, 140);
    tvFrais->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFrais->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvFrais->header()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(204, 204, 255); }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvFrais);
}

void TFrmFraisVisionProf::Init(TEcole *ecole, int professeurId)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
}

void TFrmFraisVisionProf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BuildTree();
}

void TFrmFraisVisionProf::BuildTree()
{
    // Cleared before the null test, so a missing school leaves an empty tree rather than rows
    // holding pointers from the previous one.
    tvFrais->clear();
    if (!m_ecole)
        return;
    // The colour shows in the payment column; the name and class stay white.
    auto colore = [](QTreeWidgetItem *item, const QColor &couleur) {
        item->setBackground(0, Qt::white);
        item->setBackground(1, Qt::white);
        item->setBackground(2, couleur);
    };
    for (const TNoeudVisionProf &noeud : BuildTeacherFeeView(*m_ecole, m_professeurId)) {
        auto *racine = new QTreeWidgetItem(tvFrais, {noeud.Libelle});
        QFont gras = racine->font(0);
        gras.setBold(true);
        racine->setFont(0, gras);
        // The same role holds a fee pointer on top rows and a pupil pointer on child rows, both as
        // void *; check the item's parent() before casting back. The rows do not own these
        // objects.
        racine->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(noeud.Frais)));
        colore(racine, noeud.Couleur());
        for (const TLigneVisionProf &l : noeud.Eleves) {
            auto *ligne = new QTreeWidgetItem(racine, {l.Nom, l.Classe, l.Etat()});
            ligne->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(l.Eleve)));
            colore(ligne, l.Couleur());
        }
    }
    tvFrais->expandAll();
}

void TFrmFraisVisionProf::customEvent(QEvent *event)
{
    if (event->type() != static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        QWidget::customEvent(event);
        return;
    }
    // If the top-level window is not a TFrmMain, the school becomes null and the tree is emptied;
    // the teacher id is kept.
    auto *main = qobject_cast<TFrmMain *>(window());
    m_ecole = main ? main->Ecole() : nullptr;
    BuildTree();
}
