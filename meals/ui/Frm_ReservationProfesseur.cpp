/*
 * Shows one day's meal reservations in a grid, with a row per pupil of a class or one row for a
 * staff member, and turns a click on a cell into a reservation. Init stores the year and the mode,
 * then the first show, or Init itself on a visible window, runs Demarre, which fills the lists,
 * picks the day and reads it. The day read and the exchange object reach the reservation functions
 * through Contexte(). A null m_personnel means that the rows are pupils. m_majEnCours mutes the
 * signals that the code's own changes to the lists and the date would raise.
 */
#include "meals/ui/Frm_ReservationProfesseur.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/CompteRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/ui/StatutLmv.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagReservationProfesseur = 0;
constexpr int kTagReservationClasse = 1;
// The item's data: the pupil or the staff member of the row.
constexpr int kRoleReservationPersonne = Qt::UserRole + 1;

// The window's pictures, drawn: the program ships no image files. 0 enough
// money, 1 not enough, 2 short of the dearest meal, 3 a meal that day; 5 a
// sandwich; 6 to 10 the families of side products.
QIcon IconeReservation(int numero)
{
    // The number indexes this table directly, so its eleven entries and the 0 to 10 test below
    // have to change together.
    static const QColor couleurs[] = {QColor(0, 160, 60),  QColor(210, 40, 40),  QColor(240, 150, 0),
                                      QColor(40, 90, 200), QColor(120, 120, 120), QColor(200, 150, 80),
                                      QColor(90, 170, 90), QColor(170, 90, 170),  QColor(70, 160, 200),
                                      QColor(220, 200, 60), QColor(150, 110, 70)};
    // An unknown number gives an empty icon, so the heading or row simply has no picture.
    if (numero < 0 || numero > 10)
        return {};
    QPixmap image(16, 16);
    // A new pixmap starts with undefined pixels; without this fill the corners around the disc
    // would show them.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(couleurs[numero]);
    // Only 3 is a square, so a meal that day stands out by shape as well as by colour.
    if (numero == 3)
        p.drawRect(2, 2, 12, 12);
    else
        p.drawEllipse(2, 2, 12, 12);
    return QIcon(image);
}

} // namespace

TFrmReservationProfesseur::TFrmReservationProfesseur(QWidget *parent)
    : QWidget(parent), DateTimePicker1(new QDateEdit(this)), cmbClasse(new QComboBox(this)),
      cmbPersonnel(new QComboBox(this)), tlRepas(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FrmReservationProfesseur"));
    setWindowTitle(QStringLiteral("Réservation des repas"));
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    // Set before dateChanged is connected, so it reads nothing. Demarre keeps this date outside
    // teacher mode and replaces it in teacher mode.
    DateTimePicker1->setDate(Clock::Today().ToDate());
    cmbClasse->setObjectName(QStringLiteral("cmbClasse"));
    cmbPersonnel->setObjectName(QStringLiteral("cmbPersonnel"));
    tlRepas->setObjectName(QStringLiteral("tlRepas"));
    tlRepas->setRootIsDecorated(false);
    tlRepas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlRepas->setSelectionMode(QAbstractItemView::NoSelection);
    // itemEntered is emitted only with mouse tracking on; Survole depends on it to colour the row
    // under the mouse, rows not being selectable.
    tlRepas->setMouseTracking(true);
    // ConstruitColonnes takes more than one column as the sign that the headings are built, so the
    // grid has to start with none.
    tlRepas->setColumnCount(0);

    auto *haut = new QHBoxLayout;
    haut->addWidget(DateTimePicker1);
    haut->addWidget(cmbClasse, 1);
    haut->addWidget(cmbPersonnel, 1);
    auto *l = new QVBoxLayout(this);
    l->addLayout(haut);
    l->addWidget(tlRepas, 1);

    connect(cmbClasse, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_majEnCours)
            ClasseChangee();
    });
    connect(cmbPersonnel, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_majEnCours)
            PersonnelChange();
    });
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] {
        if (!m_majEnCours)
            DateChangee();
    });
    connect(tlRepas, &QTreeWidget::itemClicked, this, &TFrmReservationProfesseur::ClicCellule);
    connect(tlRepas, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem *ligne) { Survole(ligne); });
}

// Libere can still clear tlRepas here, as the child widgets are deleted later, by the base class
// destructor.
TFrmReservationProfesseur::~TFrmReservationProfesseur()
{
    // The year may be gone already with the main window.
    Libere(false);
}

// Clearing m_demarre makes the next show start afresh; a window already visible gets no show
// event, hence the direct call. A negative teacher id becomes 0, which Demarre takes as no known
// teacher.
void TFrmReservationProfesseur::Init(TEcole *ecole, bool modeProfesseur, int professeurId)
{
    m_ecole = ecole;
    m_modeProfesseur = modeProfesseur;
    m_professeurId = std::max(0, professeurId);
    m_demarre = false;
    if (isVisible())
        Demarre();
}

// The day that is loaded, or the picker's date while none is, as before Demarre or after Libere.
TDateTime TFrmReservationProfesseur::Jour() const
{
    return m_repas ? m_repas->Date : TDateTime::FromDate(DateTimePicker1->date());
}

// Built anew for each use because it carries plain pointers to m_repas and m_lmv, which
// ChargeJour, Demarre and Libere replace; a context kept across one of these would point to freed
// objects.
TContexteReservationRepas TFrmReservationProfesseur::Contexte() const
{
    TContexteReservationRepas c;
    c.Ecole = m_ecole;
    c.ModeProfesseur = m_modeProfesseur;
    c.ProfesseurId = m_professeurId;
    c.Repas = m_repas.get();
    c.Plateforme = m_lmv.get();
    c.CodeUtilisateur = m_ecole ? m_ecole->CodeUtilisateur : QString();
    TEcole *ecole = m_ecole;
    // The time is asked for when the function is called, not when the context is made. The year's
    // pointer is captured by value, so the function does not depend on this window.
    c.Maintenant = [ecole] { return ecole ? ecole->GetDateServeur() : Clock::Now(); };
    return c;
}

void TFrmReservationProfesseur::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_demarre)
        Demarre();
}

void TFrmReservationProfesseur::Demarre()
{
    // m_demarre stays false here, so a later show tries again once a year is set.
    if (!m_ecole)
        return;
    m_demarre = true;
    // Clearing and filling a combo box changes its current index; without this flag ClasseChangee
    // and PersonnelChange would run on half-filled lists.
    m_majEnCours = true;
    m_lmv = std::make_unique<TEchangeRepasLmv>(TPolitiqueLmv::ReservationProfesseur, m_ecole,
                                               StatutLmvBarrePrincipale());
    cmbClasse->clear();
    cmbClasse->addItem(QStringLiteral("Choisissez votre classe"));
    for (int i = 0; i < m_ecole->NbClasses(); ++i) {
        TClasse *classe = m_ecole->GetClasse(i);
        // RESCLA_SEC turns the choice round: when true, a class with IsFondamental() true compares
        // equal and is left out; when false, that same class is the one listed. The staff list
        // below follows the same flag.
        if (classe && classe->IsFondamental() != GlobalParams.RESCLA_SEC)
            cmbClasse->addItem(classe->GetLibelle(), QVariant::fromValue(static_cast<void *>(classe)));
    }
    cmbPersonnel->clear();
    cmbPersonnel->addItem(m_modeProfesseur ? QStringLiteral("Choisissez votre nom")
                                           : QStringLiteral("Choisissez un membre du personnel"));
    TPersonnelLines membres;
    TPersonnels *personnels = m_ecole->GetPersonnels();
    if (GlobalParams.RESCLA_SEC)
        personnels->GetListeNonArchives(membres);
    else
        personnels->GetListeProfesseursFondamental(membres);
    m_personnel = nullptr;
    // A teacher who is found sees only his own name under the prompt, and still has to pick it. If
    // the id is 0 or unknown, the wider list stays.
    if (m_modeProfesseur && m_professeurId > 0)
        if (TPersonnel *lui = personnels->FindByProfId(m_professeurId))
            membres = {{lui->GetNomPrenom(), lui}};
    for (const auto &[nom, membre] : std::as_const(membres))
        cmbPersonnel->addItem(nom, QVariant::fromValue(static_cast<void *>(membre)));
    cmbClasse->setCurrentIndex(0);
    cmbPersonnel->setCurrentIndex(0);

    TDateTime jour = TDateTime::FromDate(DateTimePicker1->date());
    if (m_modeProfesseur) {
        const TDateTime serveur = m_ecole->GetDateServeur();
        // In teacher mode the day is worked out from the server's date, and the picker is locked
        // on it below. The dateChanged this raises is muted, since ChargeJour follows.
        jour = ProchainJourReservationRepas(*m_ecole, serveur, serveur);
        DateTimePicker1->setDate(jour.ToDate());
    }
    DateTimePicker1->setEnabled(!m_modeProfesseur);
    m_majEnCours = false;
    // The day has to be read before the import, which takes both its date and its target from
    // m_repas.
    ChargeJour(jour);
    Importe();
}

// Needs m_ecole. The old day goes before the new one is built, so if the read raises, m_repas is
// left empty, a state RemplitLigne and ClicCellule test for.
void TFrmReservationProfesseur::ChargeJour(TDateTime jour)
{
    m_repas.reset();
    m_repas = std::make_unique<TRepasDateDuJour>(m_ecole->AnneeScolaire, DateOnly(jour), false);
    if (m_modeProfesseur)
        m_repas->SetProfesseurReservant(m_professeurId);
}

void TFrmReservationProfesseur::Importe()
{
    if (m_lmv && m_repas)
        m_lmv->ImportOnlineReservations(nullptr, m_repas->Date, m_repas.get());
}

// Also called by ClicCellule to reread the class on show, so it must work with an unchanged
// choice. A failure to remove duplicates is reported and the class is still shown.
void TFrmReservationProfesseur::ClasseChangee()
{
    if (!m_ecole)
        return;
    // Removing the duplicates changes balances: left to a user who may write.
    if (PeutEcrire({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas})) {
        try {
            m_ecole->SupprimeDoublonsReservationsRepas();
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    // The import and the duplicates' removal wrote behind the day's read.
    ChargeJour(Jour());
    Importe();
    // Unmuted, this reset would run PersonnelChange, which would undo the class just chosen.
    m_majEnCours = true;
    cmbPersonnel->setCurrentIndex(0);
    m_majEnCours = false;
    m_personnel = nullptr;
    AfficheClasse();
}

// Uses the day already read. Back on the prompt row, m_personnel becomes null and the grid stays
// empty.
void TFrmReservationProfesseur::PersonnelChange()
{
    m_majEnCours = true;
    cmbClasse->setCurrentIndex(0);
    m_majEnCours = false;
    AffichePersonnel();
}

void TFrmReservationProfesseur::DateChangee()
{
    if (!m_ecole)
        return;
    // The new day read first, so that the rows show it.
    ChargeJour(TDateTime::FromDate(DateTimePicker1->date()));
    Importe();
    // Each list resets the other, so at most one is past its prompt. With both on the prompt the
    // day is read and no row is drawn.
    if (cmbPersonnel->currentIndex() > 0)
        AffichePersonnel();
    else if (cmbClasse->currentIndex() > 0)
        AfficheClasse();
}

void TFrmReservationProfesseur::ConstruitColonnes(bool personnel)
{
    if (tlRepas->columnCount() > 1 || !m_ecole)
        return;
    m_colonnes = ColonnesReservationRepas(*m_ecole->GetTypesRepas());
    QStringList titres{personnel ? QStringLiteral("Nom du membre du personnel") : QStringLiteral("Nom de l'élève")};
    for (const TTypeRepas *t : std::as_const(m_colonnes))
        titres << LibelleColonneReservationRepas(*t);
    tlRepas->setHeaderLabels(titres);
    tlRepas->setColumnWidth(0, 250);
    // Type i sits in grid column i + 1, column 0 being the name: m_colonnes[2] is shown in column
    // 3. RemplitLigne and ClicCellule count on the same shift.
    for (int i = 0; i < m_colonnes.size(); ++i) {
        tlRepas->setColumnWidth(i + 1, 100);
        tlRepas->headerItem()->setIcon(i + 1, IconeReservation(IconeColonneReservationRepas(*m_colonnes[i])));
    }
}

void TFrmReservationProfesseur::AfficheClasse()
{
    tlRepas->clear();
    // RemplitLigne looks at m_personnel to know the kind of row, so it has to be null before the
    // first pupil row is filled.
    m_personnel = nullptr;
    auto *classe = static_cast<TClasse *>(cmbClasse->currentData().value<void *>());
    if (!classe || !m_ecole)
        return;
    m_ecole->ReleaseRepas();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ConstruitColonnes(false);
    for (int i = 0; i < classe->NbEleves(); ++i) {
        TEleve *e = classe->GetEleve(i);
        if (!e || e->FlgSortie)
            continue;
        auto *ligne = new QTreeWidgetItem(tlRepas);
        ligne->setText(0, e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM);
        // The item holds a plain pointer it does not own, so the rows have to go when the year
        // does; customEvent sees to that.
        ligne->setData(0, kRoleReservationPersonne, QVariant::fromValue(static_cast<void *>(e)));
        RemplitLigne(ligne);
    }
    QGuiApplication::restoreOverrideCursor();
}

void TFrmReservationProfesseur::AffichePersonnel()
{
    tlRepas->clear();
    m_personnel = static_cast<TPersonnel *>(cmbPersonnel->currentData().value<void *>());
    if (!m_personnel)
        return;
    ConstruitColonnes(true);
    // This row carries no person in its data: RemplitLigne and ClicCellule take the staff member
    // from m_personnel.
    auto *ligne = new QTreeWidgetItem(tlRepas);
    ligne->setText(0, m_personnel->GetNomPrenom());
    RemplitLigne(ligne);
}

// Rewrites texts and icon in place, which lets ClicCellule refresh one row without rebuilding the
// grid.
void TFrmReservationProfesseur::RemplitLigne(QTreeWidgetItem *ligne)
{
    const TContexteReservationRepas c = Contexte();
    if (!c.Repas)
        return;
    QStringList cellules;
    int icone = 0;
    if (m_personnel) {
        cellules = CellulesReservationRepas(c, m_personnel->Id, true, m_colonnes);
        icone = IconeReservationPersonnel(c, *m_personnel, m_colonnes);
    } else {
        auto *e = static_cast<TEleve *>(ligne->data(0, kRoleReservationPersonne).value<void *>());
        cellules = CellulesReservationRepas(c, e->ELEVE_ID, false, m_colonnes);
        icone = IconeReservationEleve(c, *e, m_colonnes);
    }
    for (int i = 0; i < cellules.size(); ++i)
        ligne->setText(i + 1, cellules[i]);
    ligne->setIcon(0, IconeReservation(icone));
}

void TFrmReservationProfesseur::ClicCellule(QTreeWidgetItem *ligne, int colonne)
{
    // Column 0 is the name and takes no reservation. With three types, columns 1 to 3 pass, and
    // column 2 leads to m_colonnes[1].
    if (!ligne || colonne < 1 || colonne > m_colonnes.size() || !m_repas)
        return;
    TTypeRepas &type = *m_colonnes[colonne - 1];
    const TContexteReservationRepas c = Contexte();
    TIssueReservationRepas issue;
    if (m_personnel) {
        issue = ClicReservationPersonnel(c, *m_personnel, type);
    } else {
        auto *e = static_cast<TEleve *>(ligne->data(0, kRoleReservationPersonne).value<void *>());
        if (!e)
            return;
        issue = ClicReservationEleve(c, *e, type, ligne->text(colonne).isEmpty());
    }
    // Both branches clear the grid, which deletes ligne; the return keeps RemplitLigne from being
    // called on it.
    if (issue == TIssueReservationRepas::Relire) {
        if (m_personnel) {
            ChargeJour(Jour());
            Importe();
            AffichePersonnel();
        } else {
            ClasseChangee();
        }
        return;
    }
    RemplitLigne(ligne);
}

void TFrmReservationProfesseur::Survole(QTreeWidgetItem *ligne)
{
    if (tlRepas->columnCount() < 2)
        return;
    // Repainting the whole grid turns the row left behind white again without having to remember
    // which it was.
    for (int i = 0; i < tlRepas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tlRepas->topLevelItem(i);
        const QColor fond = item == ligne ? QColor(204, 204, 255) : QColor(Qt::white);
        for (int k = 0; k < tlRepas->columnCount(); ++k)
            item->setBackground(k, fond);
    }
}

void TFrmReservationProfesseur::Libere(bool anneePresente)
{
    if (m_lmv) {
        m_lmv->SendStatusText(QString());
        m_lmv.reset();
    }
    m_repas.reset();
    m_personnel = nullptr;
    tlRepas->clear();
    if (anneePresente && m_ecole)
        m_ecole->ReleaseRepas();
}

// The year is still there on a close, so its meals are released too. Resetting m_demarre makes the
// next show rebuild everything from the same m_ecole.
void TFrmReservationProfesseur::closeEvent(QCloseEvent *event)
{
    Libere(true);
    m_demarre = false;
    QWidget::closeEvent(event);
}

void TFrmReservationProfesseur::customEvent(QEvent *event)
{
    if (static_cast<int>(event->type()) != MSG_ANNEE_CHANGEE || !dynamic_cast<TWindowMessage *>(event))
        return QWidget::customEvent(event);
    // The classes, pupils and staff listed belonged to the year just freed.
    Libere(false);
    // Clearing moves the index to -1, and unmuted handlers would then work on m_ecole, which is
    // still the former year until Init below.
    m_majEnCours = true;
    cmbClasse->clear();
    cmbPersonnel->clear();
    m_majEnCours = false;
    TFrmMain *main = TFrmMain::Instance();
    Init(main ? main->Ecole() : nullptr, m_modeProfesseur, m_professeurId);
}

namespace {

void DockeReservation(TFrmMain &main, int tag, bool modeProfesseur)
{
    if (!VersionModuleRepasAcceptee())
        return;
    main.DockModuleForm([](QWidget *parent) { return new TFrmReservationProfesseur(parent); }, tag);
    auto *form = qobject_cast<TFrmReservationProfesseur *>(main.DockedForm());
    if (!form)
        return;
    // Init comes before show so that the show event finds a year to start with.
    form->Init(main.Ecole(), modeProfesseur, main.ProfesseurId());
    form->show();
}

} // namespace

void InstallReservationProfesseurCommands()
{
    TModuleCommand professeur;
    professeur.Module = kModuleProfesseur;
    professeur.ObjectName = QStringLiteral("btnReservationRepasProf");
    professeur.Caption = QStringLiteral("Réservation des repas");
    professeur.Action = [](TFrmMain &main) { DockeReservation(main, kTagReservationProfesseur, true); };
    RegisterModuleCommand(std::move(professeur));

    TModuleCommand classe;
    classe.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    classe.ObjectName = QStringLiteral("btnReservationRepasClasse");
    classe.Caption =
        QStringLiteral("Accès au mode de réservation des repas en classe pour les élèves du fondamental");
    classe.Action = [](TFrmMain &main) { DockeReservation(main, kTagReservationClasse, false); };
    RegisterModuleCommand(std::move(classe));
}
