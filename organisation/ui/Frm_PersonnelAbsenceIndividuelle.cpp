/*
 * Builds the absence window and fills its table when a staff member is picked elsewhere in the
 * program. The constructor creates the widgets, then registers the window for messages; a
 * selection message arrives in customEvent, which stores the member, shows the name and has the
 * table rebuilt. The rows come from two constant arrays, one of incomplete absences and one of
 * absences in order, and the tick of a filter menu entry decides whether its array is shown. Until
 * a first member arrives, the table stays empty.
 */
#include "organisation/ui/Frm_PersonnelAbsenceIndividuelle.h"

#include "model/school/Class_Personnel.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// One example row, as ready-made UTF-8 text; RemplitAbsences copies each field into its own column
// without computing the day counts.
struct TAbsenceExemple
{
    const char *debut;
    const char *fin;
    const char *type;
    const char *totJour;
    const char *totJourOuvrable;
    const char *signalement;
    const char *remarques;
};

// Invented absences; they stand for what the absence records will hold.
const TAbsenceExemple kAbsencesIncompletes[] = {
    {"07/03/2026", "14/03/2026", "Maladie", "8", "5", "", "Certificat médical reçu"},
};
// The counts include both end days: 02/02/2026 to 22/02/2026 is 21 days, three full weeks from a
// Monday to a Sunday, hence 15 working days.
const TAbsenceExemple kAbsencesEnOrdre[] = {
    {"20/01/2026", "20/01/2026", "Maladie", "1", "1", "20/01/2026", ""},
    {"02/02/2026", "22/02/2026", "Accident de travail", "21", "15", "03/02/2026", ""},
};

// The name goes through QLatin1String, so it must stay plain ASCII, while the caption may hold
// accents. An empty hint leaves the button without a tooltip.
QPushButton *AbsenceBouton(const QString &caption, const char *name, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}
} // namespace

TFrmPersonnelAbsenceIndividuelle::TFrmPersonnelAbsenceIndividuelle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPersonnelAbsenceIndividuelle"));
    setWindowTitle(QStringLiteral("Absences individuelles de"));

    lblTitre = new QLabel(QStringLiteral("Absences individuelles de"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblNom = new QLabel(this);
    lblNom->setObjectName(QStringLiteral("lblNom"));

    auto *gauche = new QWidget(this);
    gauche->setObjectName(QStringLiteral("pnlGauche"));
    lblAffichage = new QLabel(QStringLiteral("Affichage"), gauche);
    btnFiltre = AbsenceBouton(QStringLiteral("Filtrer la liste"), "btnFiltre", QString(), gauche);
    btnSelectNone = AbsenceBouton(QStringLiteral("Ne rien sélectionner"), "btnSelectNone", QString(), gauche);
    btnSelectAll = AbsenceBouton(QStringLiteral("Tout sélectionner"), "btnSelectAll", QString(), gauche);
    auto *colonneGauche = new QVBoxLayout(gauche);
    // The casts give the braced list a single element type; with QLabel and QPushButton pointers
    // mixed, the loop would not compile.
    for (QWidget *w : {static_cast<QWidget *>(lblAffichage), static_cast<QWidget *>(btnFiltre),
                       static_cast<QWidget *>(btnSelectNone), static_cast<QWidget *>(btnSelectAll)})
        colonneGauche->addWidget(w);
    colonneGauche->addStretch();

    tgDossiers = new QTreeWidget(this);
    tgDossiers->setObjectName(QStringLiteral("tgDossiers"));
    tgDossiers->setRootIsDecorated(false);
    // Nine labels in the order of the Colonne enum. The first two, for the check box and the state
    // icon, are blank; a new column must be added at the same position in both places.
    tgDossiers->setHeaderLabels({QString(), QString(), QStringLiteral("Date de début"), QStringLiteral("Date de fin"),
                                 QStringLiteral("Type d'absence"), QStringLiteral("Tot Jour"),
                                 QStringLiteral("Tot Jour Ouv."), QStringLiteral("Date signalement"),
                                 QStringLiteral("Remarques")});

    btnModifier = AbsenceBouton(QStringLiteral("Modifier"), "btnModifier", QStringLiteral("Modifier une absence"), this);
    btnCertimed = AbsenceBouton(QStringLiteral("Signalement Certimed"), "btnCertimed",
                                QStringLiteral("Envoyer un signalement à Certimed"), this);
    btnAjouter = AbsenceBouton(QStringLiteral("Ajouter"), "btnAjouter", QStringLiteral("Ajouter une absence"), this);
    btnSupprimer =
        AbsenceBouton(QStringLiteral("Supprimer"), "btnSupprimer", QStringLiteral("Supprimer une absence"), this);
    // Both counts are fixed text matching the array sizes, one incomplete absence and two in
    // order. A change to the arrays must be repeated here.
    lblManquants = new QLabel(QStringLiteral("1 signalement manquant"), this);
    lblManquants->setObjectName(QStringLiteral("lblManquants"));
    lblEnOrdre = new QLabel(QStringLiteral("2 dossiers en ordre"), this);
    lblEnOrdre->setObjectName(QStringLiteral("lblEnOrdre"));

    // Present for the layout the window will keep; nothing is filtered yet.
    pmFiltre = new QMenu(this);
    pmFiltre->setObjectName(QStringLiteral("pmFiltre"));
    mnuJustifie = pmFiltre->addAction(QStringLiteral("Afficher les dossiers en ordre"));
    mnuJustifie->setObjectName(QStringLiteral("mnuJustifie"));
    mnuInjustifie = pmFiltre->addAction(QStringLiteral("Afficher les dossiers incomplets"));
    mnuInjustifie->setObjectName(QStringLiteral("mnuInjustifie"));
    for (QAction *a : {mnuJustifie, mnuInjustifie}) {
        a->setCheckable(true);
        // Both entries start ticked, so the first fill shows the rows of both arrays.
        a->setChecked(true);
    }

    auto *titre = new QHBoxLayout;
    titre->addWidget(lblTitre);
    titre->addWidget(lblNom);
    titre->addStretch();
    auto *bas = new QHBoxLayout;
    bas->addWidget(lblManquants);
    bas->addWidget(lblEnOrdre);
    bas->addStretch();
    for (QPushButton *b : {btnModifier, btnCertimed, btnAjouter, btnSupprimer})
        bas->addWidget(b);
    auto *droite = new QVBoxLayout;
    droite->addLayout(titre);
    // The stretch factor of 1 gives the table the spare height; the title and the bottom row keep
    // their own.
    droite->addWidget(tgDossiers, 1);
    droite->addLayout(bas);
    auto *tout = new QHBoxLayout(this);
    tout->addWidget(gauche);
    tout->addLayout(droite, 1);

    // Must stay last: customEvent uses the name label, the table and both menu actions, so they
    // have to exist before a message can arrive.
    RegisterMessageReceiver(this);
}

// Returns the number RemplitAbsences stored beside the icon, since an icon can't be compared
// reliably. The item must not be null.
int TFrmPersonnelAbsenceIndividuelle::ImageEtat(const QTreeWidgetItem *item)
{
    return item->data(colImage, Qt::UserRole).toInt();
}

// The type test must come before the cast, because only a message of this type is treated as a
// TWindowMessage. Other custom events go on to QWidget.
void TFrmPersonnelAbsenceIndividuelle::customEvent(QEvent *event)
{
    if (static_cast<int>(event->type()) != MSG_PERSONNEL_SELECTIONNE) {
        QWidget::customEvent(event);
        return;
    }
    auto *m = static_cast<TWindowMessage *>(event);
    // A message without a member changes nothing: the previous name, pointer and rows stay.
    TPersonnel *membre = m->WParamAs<TPersonnel>();
    if (!membre)
        return;
    m_personnel = membre;
    lblNom->setText(membre->GetNomPrenom());
    RemplitAbsences();
}

// Rebuilds the table from nothing, so ticks the user set on rows are lost at each new selection.
// The rows don't depend on m_personnel.
void TFrmPersonnelAbsenceIndividuelle::RemplitAbsences()
{
    tgDossiers->clear();
    auto ajoute = [this](const TAbsenceExemple &a, int image) {
        // Passing the tree to the constructor appends the item and makes the tree its owner; the
        // clear above deletes the items of the previous fill.
        auto *item = new QTreeWidgetItem(tgDossiers);
        item->setCheckState(colCoche, Qt::Unchecked);
        item->setData(colImage, Qt::UserRole, image);
        item->setIcon(colImage, QApplication::style()->standardIcon(
                                    image == kImageIncomplet ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_DialogApplyButton));
        item->setText(colDateDebut, QString::fromUtf8(a.debut));
        item->setText(colDateFin, QString::fromUtf8(a.fin));
        item->setText(colTypeAbsence, QString::fromUtf8(a.type));
        item->setText(colTotJour, QString::fromUtf8(a.totJour));
        item->setText(colTotJourOuv, QString::fromUtf8(a.totJourOuvrable));
        item->setText(colDateSignalement, QString::fromUtf8(a.signalement));
        item->setText(colRemarques, QString::fromUtf8(a.remarques));
    };
    // The two filters are independent and incomplete absences come first: both ticked give 1 + 2 =
    // 3 rows, neither gives an empty table.
    if (mnuInjustifie->isChecked())
        for (const TAbsenceExemple &a : kAbsencesIncompletes)
            ajoute(a, kImageIncomplet);
    if (mnuJustifie->isChecked())
        for (const TAbsenceExemple &a : kAbsencesEnOrdre)
            ajoute(a, kImageEnOrdre);
}
