/*
 * Lists the activities that can be billed and turns a checked one into a fee, then offers to print
 * its payment letters. ChargerActivites fills the table from ListeActivitesFacturables under the
 * two filter marks; CreerFrais reads the checks back, calls CreeFraisActivite and marks the row as
 * billed. m_remplissage is raised while the code itself changes rows, so that the itemChanged
 * handler reacts to the user's clicks alone. SetEcole must come before a load: without a year the
 * table stays empty and CreerFrais does nothing.
 */
#include "childcare/ui/Frm_FraisActivite.h"

#include "childcare/FacturationActivites.h"
#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "fees/Class_TypeFrais.h"
#include "fees/ui/Frm_ListeTypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kFraisTag = 0;
constexpr int kFraisColCoche = 0;
// Column 1 holds the billed picture and, with it, the text "0". LigneFacturee tests that text, so
// an icon set without it would not count as billed.
constexpr int kFraisColImage = 1;
constexpr int kFraisRoleActivite = Qt::UserRole;

} // namespace

TFrmFraisActivite::TFrmFraisActivite(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Création de frais liés aux activités"));
    auto *layout = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    btnFiltre = new QPushButton(QStringLiteral("Filtrer la liste"), this);
    btnSelectAll = new QPushButton(QStringLiteral("Tout sélectionner"), this);
    btnSelectNone = new QPushButton(QStringLiteral("Ne rien sélectionner"), this);
    btnSMS = new QPushButton(QStringLiteral("Créer un frais"), this);
    btnSMS->setToolTip(QStringLiteral("Créer un frais sur base de l'activité"));
    for (QPushButton *b : {btnFiltre, btnSelectAll, btnSelectNone, btnSMS})
        barre->addWidget(b);
    barre->addStretch();
    layout->addLayout(barre);

    tgDossiers = new QTreeWidget(this);
    tgDossiers->setRootIsDecorated(false);
    tgDossiers->setHeaderLabels({QString(), QString(), QStringLiteral("Libellé de l'activité"),
                                 QStringLiteral("Organisateur"), QStringLiteral("Date"),
                                 QStringLiteral("Tot. élèves"), QStringLiteral("Prix")});
    tgDossiers->header()->resizeSection(kFraisColCoche, 28);
    tgDossiers->header()->resizeSection(kFraisColImage, 28);
    tgDossiers->header()->resizeSection(2, 260);
    layout->addWidget(tgDossiers, 1);

    auto *legende = new QHBoxLayout;
    auto *image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    lblLegende = new QLabel(QStringLiteral("Activités traitées"), this);
    legende->addWidget(image);
    legende->addWidget(lblLegende);
    legende->addStretch();
    layout->addLayout(legende);

    popMenuFiltre = new QMenu(this);
    mnuATraiter = popMenuFiltre->addAction(QStringLiteral("Afficher les activités à facturer"));
    mnuATraiter->setCheckable(true);
    mnuATraiter->setChecked(true);
    mnuDejaTraite = popMenuFiltre->addAction(QStringLiteral("Afficher les activités déjà facturées"));
    mnuDejaTraite->setCheckable(true);

    connect(btnFiltre, &QPushButton::clicked, this, [this] { btnFiltreClick(); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });
    connect(btnSMS, &QPushButton::clicked, this, [this] { CreerFrais(); });
    // The menu's own toggling is the check mark; the list follows it.
    connect(mnuATraiter, &QAction::triggered, this, [this] { ChargerActivites(); });
    connect(mnuDejaTraite, &QAction::triggered, this, [this] { ChargerActivites(); });
    // itemChanged also fires for changes made by code, to texts and icons as well as checks, hence
    // the m_remplissage and column tests in the handler.
    connect(tgDossiers, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int column) { tgDossiersCheckClick(item, column); });
    RegisterMessageReceiver(this);
}

TFrmFraisActivite::~TFrmFraisActivite() = default;

// Stores the year without reloading. The rows of the former year stay until ChargerActivites runs,
// so a caller follows this with a load or with a showing of the window.
void TFrmFraisActivite::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmFraisActivite::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ChargerActivites();
}

void TFrmFraisActivite::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        SetEcole(main ? main->Ecole() : nullptr);
        ChargerActivites();
        return;
    }
    QWidget::customEvent(event);
}

void TFrmFraisActivite::ChargerActivites()
{
    // Raised before the first item is created and lowered after the catch, so a failed load does
    // not leave the check handler switched off.
    m_remplissage = true;
    tgDossiers->clear();
    if (m_ecole) {
        const QIcon facturee = style()->standardIcon(QStyle::SP_DialogApplyButton);
        try {
            // The list is computed once, before the first row is added: if that throws, the table
            // stays empty.
            for (const TLigneFraisActivite &l :
                 ListeActivitesFacturables(*m_ecole, mnuATraiter->isChecked(), mnuDejaTraite->isChecked())) {
                auto *item = new QTreeWidgetItem(tgDossiers);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(kFraisColCoche, Qt::Unchecked);
                item->setData(kFraisColCoche, kFraisRoleActivite, l.ActiviteId);
                if (l.Facturee) {
                    item->setText(kFraisColImage, QStringLiteral("0"));
                    item->setIcon(kFraisColImage, facturee);
                }
                item->setText(2, l.Libelle);
                item->setText(3, l.Organisateur);
                item->setText(4, l.Date);
                item->setText(5, QString::number(l.NombreEleves));
                item->setText(6, l.Prix);
                item->setTextAlignment(5, Qt::AlignCenter);
                item->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
            }
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    m_remplissage = false;
}

int TFrmFraisActivite::ActiviteDeLigne(int row) const
{
    const QTreeWidgetItem *item = tgDossiers->topLevelItem(row);
    return item ? item->data(kFraisColCoche, kFraisRoleActivite).toInt() : 0;
}

bool TFrmFraisActivite::LigneFacturee(int row) const
{
    const QTreeWidgetItem *item = tgDossiers->topLevelItem(row);
    return item && item->text(kFraisColImage) == QLatin1String("0");
}

void TFrmFraisActivite::btnFiltreClick()
{
    const QPoint coin = btnFiltre->mapToGlobal(QPoint(40, btnFiltre->height() + 60));
    popMenuFiltre->popup(coin);
}

// Flips the mark from code. setChecked does not emit triggered, so the connection made in the
// constructor stays silent and the load has to be called here.
void TFrmFraisActivite::mnuATraiterClick()
{
    mnuATraiter->setChecked(!mnuATraiter->isChecked());
    ChargerActivites();
}

void TFrmFraisActivite::mnuDejaTraiteClick()
{
    mnuDejaTraite->setChecked(!mnuDejaTraite->isChecked());
    ChargerActivites();
}

// Checks or clears the whole table at once. With m_remplissage raised the handler skips these
// changes; otherwise the second row checked would bring up its message and be cleared again.
void TFrmFraisActivite::CocheTout(bool coche)
{
    m_remplissage = true;
    for (int i = 0; i < tgDossiers->topLevelItemCount(); ++i)
        tgDossiers->topLevelItem(i)->setCheckState(kFraisColCoche, coche ? Qt::Checked : Qt::Unchecked);
    m_remplissage = false;
}

void TFrmFraisActivite::btnSelectAllClick()
{
    CocheTout(true);
}

void TFrmFraisActivite::btnSelectNoneClick()
{
    CocheTout(false);
}

// Keeps the earlier check and takes back the new one. With row 1 checked, checking row 4 finds row
// 1 in the loop, shows the message and clears row 4. Clearing a check, or a change in another
// column, returns at the first test.
void TFrmFraisActivite::tgDossiersCheckClick(QTreeWidgetItem *item, int column)
{
    if (m_remplissage || column != kFraisColCoche || item->checkState(kFraisColCoche) != Qt::Checked)
        return;
    for (int i = 0; i < tgDossiers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *autre = tgDossiers->topLevelItem(i);
        if (autre != item && autre->checkState(kFraisColCoche) == Qt::Checked) {
            ShowMessage(QStringLiteral("Vous ne pouvez sélectionner qu'une seule activité à la fois"));
            m_remplissage = true;
            item->setCheckState(kFraisColCoche, Qt::Unchecked);
            m_remplissage = false;
            return;
        }
    }
}

void TFrmFraisActivite::CreerFrais()
{
    if (!m_ecole)
        return;
    // Row numbers are gathered before the first dialog opens. They stay right through the loop
    // because a billed row is marked in place and the loop does not reload the table.
    QList<int> cochees;
    for (int i = 0; i < tgDossiers->topLevelItemCount(); ++i)
        if (tgDossiers->topLevelItem(i)->checkState(kFraisColCoche) == Qt::Checked)
            cochees.append(i);
    if (cochees.isEmpty()) {
        ShowMessage(QStringLiteral("Veuillez cocher une activité."));
        return;
    }
    for (int row : cochees) {
        QTreeWidgetItem *item = tgDossiers->topLevelItem(row);
        // A row already billed ends the whole run, as do a refused confirmation and a failed
        // creation. With rows 0, 2 and 5 checked and a no at row 2, the fee of row 0 stays and row
        // 5 is not looked at.
        if (LigneFacturee(row)) {
            ShowMessage(MessageActiviteDejaFacturee());
            return;
        }
        if (!AskConfirmation(QStringLiteral("Confirmez-vous la création d'un frais pour l'activité : ") +
                             item->text(2) + QStringLiteral(" ?")))
            return;
        TFraisActiviteCree cree;
        try {
            cree = CreeFraisActivite(*m_ecole, ActiviteDeLigne(row));
        } catch (const EDroitRefuse &e) {
            ShowWarning(e.Message());
            return;
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
        m_remplissage = true;
        // Same marks as in ChargerActivites, so LigneFacturee answers true from now on and a
        // second try on this row stops at the message above. The row stays in view until the next
        // load, even when the filter leaves out billed activities.
        item->setText(kFraisColImage, QStringLiteral("0"));
        item->setIcon(kFraisColImage, style()->standardIcon(QStyle::SP_DialogApplyButton));
        m_remplissage = false;
        if (AskConfirmation(QStringLiteral(
                "Les frais ont été créés.\r\nVoulez-vous imprimer les documents de paiements ?")))
            ImprimeDocuments(cree.FraisId, cree.EleveIds);
    }
}

// Finds the fee and the pupils again from their identifiers in the year's lists. A missing fee
// ends it without a message, and an identifier without a pupil is left out.
void TFrmFraisActivite::ImprimeDocuments(int fraisId, const QList<int> &eleves)
{
    TFrais *fee = m_ecole->GetAllFrais()->GetFraisById(fraisId);
    if (!fee)
        return;
    QList<TEleve *> liste;
    for (int id : eleves)
        if (TEleve *e = m_ecole->GetEleveById(id))
            liste.append(e);
    try {
        TFrmListeTypeFrais fenetre;
        fenetre.Init(m_ecole);
        fenetre.SelectFee(fee, liste);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void DockeFraisActivite(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmFraisActivite(parent); }, kFraisTag);
    auto *form = qobject_cast<TFrmFraisActivite *>(main.DockedForm());
    if (!form)
        return;
    // The year has to be set first, since both ways below load from it. A window already visible
    // gets no showEvent from show(), so it is loaded directly; a hidden one is shown and loads in
    // showEvent.
    form->SetEcole(main.Ecole());
    if (form->isVisible())
        form->ChargerActivites();
    form->show();
}

void InstallFraisActiviteCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Activité")));
    c.ObjectName = QStringLiteral("btnFraisActivite");
    c.Caption = QStringLiteral("Frais des activités");
    c.Hint = QStringLiteral("Création de frais liés aux activités");
    c.Action = [](TFrmMain &main) { DockeFraisActivite(main); };
    c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_ACTIVI; };
    RegisterModuleCommand(std::move(c));
}
