/*
 * Shows the entry dossiers in a filterable table and registers the commands that open this window
 * and the absence window. FormShow fills the table through RemplitDossiers, which reads the ticks
 * of the two filter menu entries; picking an entry changes its tick and runs the same fill again.
 * The selection buttons act on the rows present at that moment, and each fill creates its rows
 * unticked. A caller has to run FormShow after construction, as the constructor leaves the table
 * empty.
 */
#include "organisation/ui/Frm_PersonnelEntreeDossier.h"

#include "core/ConstantLists.h"
#include "core/ui/ListRoutines.h"
#include "organisation/ui/Frm_PersonnelAbsenceIndividuelle.h"
#include "shell/Frm_Main.h"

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
// One example row as UTF-8 text, copied field by field into the table by RemplitDossiers.
struct TDossierExemple
{
    const char *nomPrenom;
    const char *fonction;
    const char *dateEntree;
    const char *commentaires;
};

// Invented people; they stand for what the entry dossiers will hold.
const TDossierExemple kDossiersIncomplets[] = {
    {"Verhaegen Julie", "Professeure de l'enseignement secondaire", "01/09/2026", "4 documents manquants"},
};
// The array a dossier stands in decides its state image; no field of the row is examined for it.
// An empty comment gives a blank cell.
const TDossierExemple kDossiersEnOrdre[] = {
    {"Dumont Pierre", "Instituteur primaire", "26/08/2026", ""},
    {"Lambert Sofia", "Professeure de l'enseignement secondaire", "15/03/2026", ""},
};

// Any value other than kImageIncomplet gets the "in order" icon, so a third state would need its
// own case here.
QIcon DossierIcone(int image)
{
    return QApplication::style()->standardIcon(image == TFrmPersonnelEntreeDossier::kImageIncomplet
                                                   ? QStyle::SP_MessageBoxWarning
                                                   : QStyle::SP_DialogApplyButton);
}

// The object name is read as Latin-1 and should stay ASCII. Tooltips are set by the caller where a
// button has one.
QPushButton *DossierBouton(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

TFrmPersonnelEntreeDossier::TFrmPersonnelEntreeDossier(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPersonnelEntreeDossier"));
    setWindowTitle(QStringLiteral("Dossiers en cours"));

    lblTitre = new QLabel(QStringLiteral("Dossiers en cours"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));

    auto *gauche = new QWidget(this);
    gauche->setObjectName(QStringLiteral("pnlGauche"));
    lblAffichage = new QLabel(QStringLiteral("Affichage"), gauche);
    btnFiltre = DossierBouton(QStringLiteral("Filtrer la liste"), "btnFiltre", gauche);
    btnSelectNone = DossierBouton(QStringLiteral("Ne rien sélectionner"), "btnSelectNone", gauche);
    btnSelectAll = DossierBouton(QStringLiteral("Tout sélectionner"), "btnSelectAll", gauche);
    auto *colonneGauche = new QVBoxLayout(gauche);
    // The casts bring the label and the buttons to one pointer type, which the braced list needs
    // to compile.
    for (QWidget *w : {static_cast<QWidget *>(lblAffichage), static_cast<QWidget *>(btnFiltre),
                       static_cast<QWidget *>(btnSelectNone), static_cast<QWidget *>(btnSelectAll)})
        colonneGauche->addWidget(w);
    colonneGauche->addStretch();

    tgDossiers = new QTreeWidget(this);
    tgDossiers->setObjectName(QStringLiteral("tgDossiers"));
    tgDossiers->setRootIsDecorated(false);
    // Seven labels in the order of the Colonne enum; they also set the column count, so both lists
    // must change together.
    tgDossiers->setHeaderLabels({QString(), QString(), QStringLiteral("Nom Prénom"), QStringLiteral("Fonction"),
                                 QStringLiteral("Date d'entrée"), QStringLiteral("Commentaires"),
                                 QStringLiteral("Rappel")});

    btnRappelSms = DossierBouton(QStringLiteral("Rappel par SMS"), "btnRappelSms", this);
    btnRappelSms->setToolTip(QStringLiteral("Envoyer un rappel par SMS"));
    btnRappelEmail = DossierBouton(QStringLiteral("Rappel par email"), "btnRappelEmail", this);
    btnRappelEmail->setToolTip(QStringLiteral("Envoyer une notification par courriel"));
    // These two counts are fixed text, equal to the sizes of the example arrays; neither filling
    // nor filtering recomputes them.
    lblIncomplets = new QLabel(QStringLiteral("1 dossier incomplet"), this);
    lblIncomplets->setObjectName(QStringLiteral("lblIncomplets"));
    lblEnOrdre = new QLabel(QStringLiteral("2 dossiers en ordre"), this);
    lblEnOrdre->setObjectName(QStringLiteral("lblEnOrdre"));

    pmFiltre = new QMenu(this);
    pmFiltre->setObjectName(QStringLiteral("pmFiltre"));
    mnuJustifie = pmFiltre->addAction(QStringLiteral("Afficher les dossiers en ordre"));
    mnuJustifie->setObjectName(QStringLiteral("mnuJustifie"));
    mnuInjustifie = pmFiltre->addAction(QStringLiteral("Afficher les dossiers incomplets"));
    mnuInjustifie->setObjectName(QStringLiteral("mnuInjustifie"));
    for (QAction *a : {mnuJustifie, mnuInjustifie}) {
        a->setCheckable(true);
        // setChecked emits toggled but not triggered, so setting this default does not fill the
        // table.
        a->setChecked(true);
        // The action ticks or unticks itself before this runs.
        connect(a, &QAction::triggered, this, [this] { RemplitDossiers(); });
    }

    connect(btnFiltre, &QPushButton::clicked, this, &TFrmPersonnelEntreeDossier::btnFiltreClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TFrmPersonnelEntreeDossier::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TFrmPersonnelEntreeDossier::btnSelectNoneClick);

    auto *bas = new QHBoxLayout;
    bas->addWidget(lblIncomplets);
    bas->addWidget(lblEnOrdre);
    bas->addStretch();
    bas->addWidget(btnRappelSms);
    bas->addWidget(btnRappelEmail);
    auto *droite = new QVBoxLayout;
    droite->addWidget(lblTitre);
    droite->addWidget(tgDossiers, 1);
    droite->addLayout(bas);
    auto *tout = new QHBoxLayout(this);
    tout->addWidget(gauche);
    tout->addLayout(droite, 1);
}

// Reads back the number stored in the image column rather than the icon. The item must not be
// null; one without that data gives 0, the same value as kImageEnOrdre.
int TFrmPersonnelEntreeDossier::ImageEtat(const QTreeWidgetItem *item)
{
    return item->data(colImage, Qt::UserRole).toInt();
}

// Refills on every call. The filter ticks live in the menu actions and survive it, but the row
// ticks don't.
void TFrmPersonnelEntreeDossier::FormShow()
{
    RemplitDossiers();
}

// Starts from an empty table each time, so a filter change can't leave old rows or duplicate them.
// With just "Afficher les dossiers incomplets" ticked, the result is one row; with both entries
// ticked, three.
void TFrmPersonnelEntreeDossier::RemplitDossiers()
{
    tgDossiers->clear();
    auto ajoute = [this](const TDossierExemple &d, int image) {
        auto *item = new QTreeWidgetItem(tgDossiers);
        item->setCheckState(colCoche, Qt::Unchecked);
        // The state is kept as a number under Qt::UserRole for ImageEtat; the icon below is for
        // the eye.
        item->setData(colImage, Qt::UserRole, image);
        item->setIcon(colImage, DossierIcone(image));
        item->setText(colNomPrenom, QString::fromUtf8(d.nomPrenom));
        item->setText(colFonction, QString::fromUtf8(d.fonction));
        item->setText(colDateEntree, QString::fromUtf8(d.dateEntree));
        item->setText(colCommentaires, QString::fromUtf8(d.commentaires));
    };
    // Each filter is tested on its own, and incomplete dossiers are added first so they stand at
    // the top.
    if (mnuInjustifie->isChecked())
        for (const TDossierExemple &d : kDossiersIncomplets)
            ajoute(d, kImageIncomplet);
    if (mnuJustifie->isChecked())
        for (const TDossierExemple &d : kDossiersEnOrdre)
            ajoute(d, kImageEnOrdre);
}

void TFrmPersonnelEntreeDossier::btnFiltreClick()
{
    // popup expects screen coordinates, hence mapToGlobal. The menu opens 40 pixels right of the
    // button's left edge and 60 below its bottom: for a height of 24, at (40, 84) relative to the
    // button. The call returns without waiting for a choice.
    pmFiltre->popup(btnFiltre->mapToGlobal(QPoint(40, btnFiltre->height() + 60)));
}

// Does what picking the entry does: trigger flips the tick, then emits triggered, which refills
// the table. Connecting this slot to that same signal would make it call itself without end.
void TFrmPersonnelEntreeDossier::mnuJustifieClick()
{
    mnuJustifie->trigger();
}

void TFrmPersonnelEntreeDossier::mnuInjustifieClick()
{
    mnuInjustifie->trigger();
}

// Ticks set here last until the next RemplitDossiers, which recreates the rows unticked.
void TFrmPersonnelEntreeDossier::btnSelectAllClick()
{
    SetTreeGridChecked(true, tgDossiers);
}

void TFrmPersonnelEntreeDossier::btnSelectNoneClick()
{
    SetTreeGridChecked(false, tgDossiers);
}

void RegisterPersonnelExemplesCommands()
{
    // Both commands share this index. indexOf gives -1 if the name is not in the list, so the
    // spelling must match the entry in ModulesDroits.
    const int personnel = int(ModulesDroits.indexOf(QStringLiteral("Personnel")));
    TModuleCommand dossiers;
    dossiers.Module = personnel;
    dossiers.ObjectName = QStringLiteral("btnDossiersEnCours");
    dossiers.Caption = QStringLiteral("Dossiers en cours");
    // The form is built by the factory when the command runs, not at registration. A failed
    // docking ends the action.
    dossiers.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmPersonnelEntreeDossier(parent); }, 0))
            return;
        // The docked form is fetched as a general widget, so the cast confirms its class before
        // FormShow is called; a form of another class is left alone.
        auto *form = qobject_cast<TFrmPersonnelEntreeDossier *>(main.DockedForm());
        if (!form)
            return;
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(dossiers));

    TModuleCommand absences;
    absences.Module = personnel;
    absences.ObjectName = QStringLiteral("btnAbsences");
    absences.Caption = QStringLiteral("Absences");
    absences.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmPersonnelAbsenceIndividuelle(parent); }, 0))
            return;
        // No fill is started here: the absence window gets its rows when a staff selection message
        // reaches it, so the plain QWidget pointer is enough.
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(absences));
}
