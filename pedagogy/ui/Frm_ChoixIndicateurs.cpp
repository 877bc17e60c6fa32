/*
 * A modal dialog in which the user picks a general criterion, ticks up to four indicators for it
 * and gives them a year from 4 to 6. FormShow loads one working list per criterion into m_listes
 * and keeps them joined in m_ouverture as the state at opening. A tick made by the user goes
 * through ListView1Click to RassembleCoches, which rebuilds the current criterion's list from the
 * tree; RestaureCoches goes the other way. The attribution is written only by bntValiderClick or
 * PNGButton2Click, whereas a custom indicator is stored at once. Initialise has to come before the
 * dialog is shown.
 */
#include "pedagogy/ui/Frm_ChoixIndicateurs.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Under this role an item carries its TUUAIndicateur pointer as a void *; writer and reader must
// agree on that exact type, since the cast back is not checked.
constexpr int kRoleIndicateur = Qt::UserRole;

// Accepts a null item and then returns null, so currentItem() can be passed straight in. The item
// only refers to the indicator and does not delete it.
TUUAIndicateur *IndicateurItem(const QTreeWidgetItem *item)
{
    return item ? static_cast<TUUAIndicateur *>(item->data(0, kRoleIndicateur).value<void *>()) : nullptr;
}

} // namespace

// Builds and connects the widgets without loading data; the combo and the tree stay empty until
// FormShow runs.
TFrmChoixIndicateurs::TFrmChoixIndicateurs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChoixIndicateurs"));
    setWindowTitle(QStringLiteral("Choix des indicateurs"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(720, 480);
    auto *principal = new QVBoxLayout(this);

    lblTitre = new QLabel(QStringLiteral("Indicateurs globalisants incontournables (IGI)"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 3);
    lblTitre->setFont(gras);
    principal->addWidget(lblTitre);

    auto *ligneCritere = new QHBoxLayout;
    ligneCritere->addWidget(new QLabel(QStringLiteral("Critères incontournables : "), this));
    cmbCritere = new QComboBox(this);
    cmbCritere->setObjectName(QStringLiteral("cmbCritere"));
    ligneCritere->addWidget(cmbCritere, 1);
    principal->addLayout(ligneCritere);

    principal->addWidget(new QLabel(QStringLiteral("Veuillez cocher les indicateurs souhaités :"), this));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels(
        {QStringLiteral("Liste des indicateurs globalisants incontournables"), QStringLiteral("Annee")});
    ListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView1->header()->setStretchLastSection(false);
    // Without this policy the tree would not emit customContextMenuRequested, on which the popup
    // menu depends.
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    principal->addWidget(ListView1, 1);

    FPUrlLabel1 = new QLabel(QStringLiteral("<a href=\"#\">Ajouter un indicateur supplémentaire</a>"), this);
    FPUrlLabel1->setObjectName(QStringLiteral("FPUrlLabel1"));
    principal->addWidget(FPUrlLabel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnuModifierIndicateur = PopupMenu1->addAction(QStringLiteral("Modifier l'indicateur personnalisé"));
    mnuModifierIndicateur->setObjectName(QStringLiteral("mnuModifierIndicateur"));

    auto *boutons = new QHBoxLayout;
    PNGButton2 = new QPushButton(QStringLiteral("Tout désattribuer"), this);
    PNGButton2->setObjectName(QStringLiteral("PNGButton2"));
    bntValider = new QPushButton(QStringLiteral("Attribuer"), this);
    bntValider->setObjectName(QStringLiteral("bntValider"));
    PNGButton1 = new QPushButton(QStringLiteral("Annuler"), this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    boutons->addWidget(PNGButton2);
    boutons->addStretch(1);
    boutons->addWidget(bntValider);
    boutons->addWidget(PNGButton1);
    principal->addLayout(boutons);

    connect(cmbCritere, &QComboBox::currentIndexChanged, this, &TFrmChoixIndicateurs::cmbCritereChange);
    // Only column 0 has a check box, so years written to column 1 are ignored. m_remplissage mutes
    // changes made by the code itself; without it, the setCheckState calls in RassembleCoches and
    // RestaureCoches would start the whole collection again.
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int colonne) {
        if (!m_remplissage && colonne == 0)
            ListView1Click();
    });
    connect(FPUrlLabel1, &QLabel::linkActivated, this, &TFrmChoixIndicateurs::FPUrlLabel1Click);
    // The entry's enabled state depends on the current row, so it is refreshed just before the
    // menu opens.
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1Popup();
        PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
    });
    connect(mnuModifierIndicateur, &QAction::triggered, this,
            &TFrmChoixIndicateurs::mnuModifierIndicateurClick);
    connect(bntValider, &QPushButton::clicked, this, &TFrmChoixIndicateurs::bntValiderClick);
    connect(PNGButton2, &QPushButton::clicked, this, &TFrmChoixIndicateurs::PNGButton2Click);
    connect(PNGButton1, &QPushButton::clicked, this, &TFrmChoixIndicateurs::PNGButton1Click);
}

TFrmChoixIndicateurs::~TFrmChoixIndicateurs() = default;

// Resetting m_montre makes the next show run FormShow again, so the lists are read for the new
// study. The school is kept as a plain pointer and must outlive the dialog's use of it.
void TFrmChoixIndicateurs::Initialise(TEcole *ecole, const tEtudeEleve &etude, int)
{
    m_ecole = ecole;
    m_etude = etude;
    m_montre = false;
}

int TFrmChoixIndicateurs::ShowModal()
{
    // The :: prefix reaches the free function; without it the name would resolve to this member.
    return ::ShowModal(*this);
}

// Qt sends a show event each time the dialog becomes visible. m_montre lets only the first one
// after Initialise load the data, so a later one does not throw away ticks not yet saved.
void TFrmChoixIndicateurs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Reloads everything from the school and drops any unsaved choice. With no school, the combo, the
// lists and the tree end up empty and "Attribuer" is disabled.
void TFrmChoixIndicateurs::FormShow()
{
    for (ParcoursEntreprise::TListeIndicateurs &l : m_listes)
        l.clear();
    m_ouverture.clear();
    {
        // Adding the first entry to an empty combo makes it current, which would call
        // cmbCritereChange while the lists are still being loaded.
        const QSignalBlocker bloque(cmbCritere);
        cmbCritere->clear();
        if (m_ecole) {
            for (TUUACritere *c : ParcoursEntreprise::CriteresGeneraux(*m_ecole)) {
                cmbCritere->addItem(QStringLiteral("Critère %1 : ").arg(c->NUMERO) + c->LIBELLE,
                                    QVariant::fromValue(static_cast<void *>(c)));
                // Criterion 1 fills index 0, criterion 2 index 1, and so on. A criterion numbered
                // outside the range still appears in the combo but gets no list, so its ticks are
                // not collected.
                if (c->NUMERO >= 1 && c->NUMERO <= ParcoursEntreprise::kNbCriteres)
                    m_ecole->GetIndicateursPVE(m_etude, c, m_listes[c->NUMERO - 1]);
            }
        }
        cmbCritere->setCurrentIndex(-1);
    }
    // The copy is taken before any edit, because saving and withdrawing both need to know what the
    // study held at opening.
    for (const ParcoursEntreprise::TListeIndicateurs &l : m_listes)
        m_ouverture += l;
    ListView1->clear();
    RestaureCoches();
    bntValider->setEnabled(
        std::any_of(m_listes.begin(), m_listes.end(),
                    [](const ParcoursEntreprise::TListeIndicateurs &l) { return !l.isEmpty(); }));
}

// Null when the combo has no current entry, which is the state FormShow leaves it in.
TUUACritere *TFrmChoixIndicateurs::CritereChoisi() const
{
    const int i = cmbCritere->currentIndex();
    return i < 0 ? nullptr : static_cast<TUUACritere *>(cmbCritere->itemData(i).value<void *>());
}

// Turns the chosen criterion into an index of m_listes: number 3 gives 2. Returns -1 when nothing
// is chosen or the number has no list, and callers must test for that before indexing.
int TFrmChoixIndicateurs::IndexCritere() const
{
    const TUUACritere *c = CritereChoisi();
    return c && c->NUMERO >= 1 && c->NUMERO <= ParcoursEntreprise::kNbCriteres ? c->NUMERO - 1 : -1;
}

// Matches on Id rather than on the pointer, over the rows of the criterion now displayed only.
QTreeWidgetItem *TFrmChoixIndicateurs::Item(int indicateurId) const
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        if (const TUUAIndicateur *ind = IndicateurItem(item); ind && ind->Id == indicateurId)
            return item;
    }
    return nullptr;
}

void TFrmChoixIndicateurs::cmbCritereChange()
{
    AfficheIndicateurs();
}

// Rebuilds the tree for the chosen criterion with every box unticked, then lets RestaureCoches put
// back the ticks and years from the working list. The items can therefore be recreated at will
// without losing the user's choices.
void TFrmChoixIndicateurs::AfficheIndicateurs()
{
    m_remplissage = true;
    ListView1->clear();
    TUUACritere *critere = CritereChoisi();
    if (critere && m_ecole) {
        QList<TUUAIndicateur *> indicateurs;
        m_ecole->GetListeUAA()->GetIndicateursCritere(critere, indicateurs);
        for (TUUAIndicateur *ind : indicateurs) {
            auto *item = new QTreeWidgetItem(ListView1);
            item->setText(0, ind->NUMERO + QLatin1Char(' ') + ind->LIBELLE);
            // This indicator has a fixed text in place of a year. As the column is then not empty,
            // RassembleCoches does not ask for a year when it is ticked.
            item->setText(1, ind->Id == ParcoursEntreprise::kIndicateurTousLesAns
                                 ? ParcoursEntreprise::kTousLesAns
                                 : QString());
            item->setData(0, kRoleIndicateur, QVariant::fromValue(static_cast<void *>(ind)));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            if (ind->FLG_CUSTOM)
                item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogInfoView));
        }
    }
    m_remplissage = false;
    RestaureCoches();
}

// Makes the tree match the working list of the current criterion: all rows are cleared first, then
// the listed ones are ticked with their stored year. Indicators in the list but not in the tree
// are skipped.
void TFrmChoixIndicateurs::RestaureCoches()
{
    const int c = IndexCritere();
    if (c < 0)
        return;
    m_remplissage = true;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        item->setCheckState(0, Qt::Unchecked);
        if (item->text(1) != ParcoursEntreprise::kTousLesAns)
            item->setText(1, QString());
    }
    for (const ParcoursEntreprise::TLigneIndicateur &l : m_listes[c])
        if (QTreeWidgetItem *item = Item(l.second->Id)) {
            item->setCheckState(0, Qt::Checked);
            item->setText(1, l.first);
        }
    m_remplissage = false;
}

// Runs after the box has already changed, so the count includes the new tick.
void TFrmChoixIndicateurs::ListView1Click()
{
    int coches = 0;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++coches;
    // With four ticks the list is collected. A fifth gives 5 and is refused; m_listes still holds
    // the four earlier ones, as RassembleCoches has not run, so RestaureCoches can undo the tick.
    if (coches < 5) {
        RassembleCoches();
        return;
    }
    ShowInfo(QStringLiteral("Vous ne pouvez pas sélectionner plus de 4 éléments par critère."));
    RestaureCoches();
}

// Rebuilds the current criterion's list from the ticked rows, asking for the year of those that
// have none. A row whose year is cancelled or refused is unticked and left out, so each entry kept
// has a non-empty second column.
void TFrmChoixIndicateurs::RassembleCoches()
{
    const int c = IndexCritere();
    if (c < 0)
        return;
    // Stays set while the input box is open, because the rows are changed both before and after
    // it.
    m_remplissage = true;
    m_listes[c].clear();
    QString reponsePrecedente;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) {
            // Erasing the year on an unticked row means that ticking it again asks for it anew;
            // the fixed text is left in place.
            if (item->text(1) != ParcoursEntreprise::kTousLesAns)
                item->setText(1, QString());
            continue;
        }
        if (item->text(1).isEmpty()) {
            QInputDialog boite(this);
            boite.setObjectName(QStringLiteral("InputAnnee"));
            boite.setWindowTitle(QStringLiteral("Choix de l'année"));
            boite.setLabelText(QStringLiteral("Veuillez introduire l'année concernée par l'indicateur :"));
            boite.setTextValue(reponsePrecedente);
            if (::ShowModal(boite) != QDialog::Accepted) {
                item->setCheckState(0, Qt::Unchecked);
                continue;
            }
            // Kept even when the year turns out to be invalid, so a further box in the same pass
            // starts from the last answer.
            reponsePrecedente = boite.textValue();
            bool ok = false;
            const int annee = reponsePrecedente.trimmed().toInt(&ok);
            // Text that is not a number fails through ok. " 5 " is trimmed and accepted as 5,
            // while 3 and 7 are refused.
            if (!ok || annee < 4 || annee > 6) {
                ShowWarning(
                    QStringLiteral("L'année concernée doit être comprise entre la 4e et la 6e année."));
                item->setCheckState(0, Qt::Unchecked);
                continue;
            }
            item->setText(1, QString::number(annee));
        }
        m_listes[c].append({item->text(1), IndicateurItem(item)});
    }
    m_remplissage = false;
    bntValider->setEnabled(
        std::any_of(m_listes.begin(), m_listes.end(),
                    [](const ParcoursEntreprise::TListeIndicateurs &l) { return !l.isEmpty(); }));
}

// Checks all the criteria, not only the displayed one, and closes with kOK only once the save has
// succeeded. After a refusal or an exception the dialog stays open with its lists intact.
void TFrmChoixIndicateurs::bntValiderClick()
{
    QString message;
    const int refuse = ParcoursEntreprise::ValideAttribution(m_listes, message);
    if (refuse >= 0) {
        for (int i = 0; i < cmbCritere->count(); ++i) {
            const auto *c = static_cast<TUUACritere *>(cmbCritere->itemData(i).value<void *>());
            // The refusal is an index from 0 while criteria count from 1: 1 stands for criterion
            // 2. Selecting it displays the list concerned before the warning appears.
            if (c && c->NUMERO == refuse + 1)
                cmbCritere->setCurrentIndex(i);
        }
        ShowWarning(message);
        return;
    }
    try {
        ParcoursEntreprise::EnregistreAttribution(*m_ecole, m_etude, m_ouverture, m_listes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    done(kOK);
}

// Withdraws what the study held at opening, so ticks made since then play no part. Saying no to
// the question leaves everything as it was.
void TFrmChoixIndicateurs::PNGButton2Click()
{
    if (!AskWarning(
            QStringLiteral("Confirmez-vous la suppression de l'attribution de tous les indicateurs de "
                           "l'option ") +
            m_etude.CODE_OPTION_GRP))
        return;
    try {
        ParcoursEntreprise::SupprimeAttribution(*m_ecole, m_etude, m_ouverture);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    done(kOK);
}

void TFrmChoixIndicateurs::PNGButton1Click()
{
    done(kAnnuler);
}

// A null indicator means adding, otherwise its label is the starting text and it is passed on to
// be changed. Returns true only after the school's list has accepted the label, so callers refresh
// the display on true alone.
bool TFrmChoixIndicateurs::SaisitIndicateur(TUUAIndicateur *indicateur)
{
    TUUACritere *critere = CritereChoisi();
    if (!critere) {
        ShowInfo(QStringLiteral("Veuillez sélectionner un critère dans la liste déroulante"));
        cmbCritere->setFocus();
        return false;
    }
    QInputDialog boite(this);
    boite.setObjectName(QStringLiteral("InputIndicateur"));
    boite.setWindowTitle(QStringLiteral("Critère n°%1").arg(critere->NUMERO));
    boite.setLabelText(QStringLiteral("Veuillez introduire le libellé du nouvel indicateur :"));
    boite.setTextValue(indicateur ? indicateur->LIBELLE : QString());
    if (::ShowModal(boite) != QDialog::Accepted)
        return false;
    const QString libelle = boite.textValue();
    if (libelle.trimmed().isEmpty())
        return false;
    // m_ecole needs no test here: the combo gets its criteria only when a school is set, and a
    // criterion has just been found.
    TListeUAA *liste = m_ecole->GetListeUAA();
    if (liste->ExisteIndicateur(critere, libelle)) {
        ShowInfo(QStringLiteral("Cet indicateur est déjà présent dans la liste."));
        return false;
    }
    try {
        liste->AjouteIndicateur(critere, libelle, indicateur);
        ParcoursEntreprise::MarqueIndicateursModifies();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

void TFrmChoixIndicateurs::FPUrlLabel1Click()
{
    if (!SaisitIndicateur(nullptr))
        return;
    // The tree is rebuilt to include the new indicator; existing ticks come back from the working
    // list.
    AfficheIndicateurs();
    if (ListView1->topLevelItemCount() > 0)
        ListView1->scrollToItem(ListView1->topLevelItem(ListView1->topLevelItemCount() - 1));
}

void TFrmChoixIndicateurs::PopupMenu1Popup()
{
    const TUUAIndicateur *ind = IndicateurItem(ListView1->currentItem());
    mnuModifierIndicateur->setEnabled(ind && ind->FLG_CUSTOM);
}

void TFrmChoixIndicateurs::mnuModifierIndicateurClick()
{
    mnuModifierIndicateur->setEnabled(false);
    QTreeWidgetItem *item = ListView1->currentItem();
    TUUAIndicateur *ind = IndicateurItem(item);
    // Tested again here because the slot is public and can be called without PopupMenu1Popup.
    if (!ind || !ind->FLG_CUSTOM)
        return;
    if (!SaisitIndicateur(ind))
        return;
    // Only the text changes, so the tick and the year of the row survive. The flag keeps this
    // change of column 0 from being taken for a click on the box.
    m_remplissage = true;
    item->setText(0, ind->NUMERO + QLatin1Char(' ') + ind->LIBELLE);
    m_remplissage = false;
}
