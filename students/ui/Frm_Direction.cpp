/*
 * Shows one pupil's file as a stack of foldable panels: identity, absences, mail, discipline and
 * report, and registers the two commands of the "Direction" module. Selection messages from the
 * main window reach customEvent, which passes the pupil and class to EleveSelectionne and from
 * there to Remplit. The absence, discipline and report texts come from the summary hooks, while
 * the mail list is read from the pupil directly. The form remembers the pupil shown so that
 * LibereEleve can release the reports and absences loaded for him. The school has to be set before
 * a selection arrives, or nothing is filled in.
 */
#include "students/ui/Frm_Direction.h"

#include "core/ConstantLists.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/SyntheseDirection.h"
#include "students/ui/Frm_Calcul.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// A checked title button means an open panel. The check is set before toggled is connected, so
// building the panel does not run SetReplie.
TPanneauDirection::TPanneauDirection(const QString &nom, const QString &titre, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(nom);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    btnTitre = new QToolButton(this);
    btnTitre->setObjectName(nom + QStringLiteral("Titre"));
    btnTitre->setCheckable(true);
    btnTitre->setChecked(true);
    btnTitre->setArrowType(Qt::DownArrow);
    btnTitre->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnTitre->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnTitre->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; text-align: left; }"));
    layout->addWidget(btnTitre);
    // The body sits in a widget of its own, so folding hides it as a whole while the title button
    // stays visible to open it again.
    m_zone = new QWidget(this);
    m_corps = new QVBoxLayout(m_zone);
    m_corps->setContentsMargins(8, 4, 8, 6);
    lblTexte = new QLabel(m_zone);
    lblTexte->setObjectName(nom + QStringLiteral("Texte"));
    // Texts reach it escaped by the summary's panels.
    lblTexte->setTextFormat(Qt::RichText);
    lblTexte->setWordWrap(true);
    lblTexte->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTexte->hide(); // shown with a text
    m_corps->addWidget(lblTexte);
    layout->addWidget(m_zone);
    connect(btnTitre, &QToolButton::toggled, this, [this](bool ouvert) { SetReplie(!ouvert); });
    SetTitre(titre);
}

QString TPanneauDirection::Titre() const
{
    return btnTitre->text();
}

void TPanneauDirection::SetTitre(const QString &titre)
{
    btnTitre->setText(titre);
}

QString TPanneauDirection::Texte() const
{
    return lblTexte->text();
}

void TPanneauDirection::SetTexte(const QString &texte)
{
    lblTexte->setText(texte);
    // An empty label would still take up room in the body, above the list in the mail panel for
    // instance, so it is hidden.
    lblTexte->setVisible(!texte.isEmpty());
}

bool TPanneauDirection::Replie() const
{
    // isHidden reports only an explicit hide, so an open panel is not taken for a folded one while
    // its window is not on screen yet.
    return m_zone->isHidden();
}

// Can be called from code or through the title button, and keeps body, arrow and check in step.
// SetReplie(true) on an open panel finds the button still checked and unchecks it; toggled then
// calls SetReplie(true) again, which finds the check already right and stops. Without the
// comparison, the intent that check and fold are opposites would be lost to the reader, as both
// are plain bool.
void TPanneauDirection::SetReplie(bool replie)
{
    m_zone->setHidden(replie);
    btnTitre->setArrowType(replie ? Qt::RightArrow : Qt::DownArrow);
    if (btnTitre->isChecked() == replie)
        btnTitre->setChecked(!replie);
}

namespace {

QLabel *DirectionLabel(QWidget *parent, const char *nom)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(nom));
    // A name is shown as typed, never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The log's picture by route: letter, e-mail, then an SMS by its status.
int DirectionImageDocument(const TDocumentEleve &d)
{
    switch (d.TYPE_COMMUNIC) {
    case tcLettre:
        return 11;
    case tcCourriel:
        return 21;
    case tcSms:
        // A status of 0 gives 19, 200 gives 12, and any other value, 404 for instance, gives 20.
        return d.SMS_STATUS == 0 ? 19 : d.SMS_STATUS == 200 ? 12 : 20;
    default:
        return -1;
    }
}

} // namespace

TFrmDirection::TFrmDirection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmDirection"));
    setWindowTitle(QStringLiteral("Dossier Scolaire Individuel"));
    auto *racine = new QVBoxLayout(this);
    auto *defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    racine->addWidget(defile);
    auto *contenu = new QWidget(defile);
    auto *pile = new QVBoxLayout(contenu);
    defile->setWidget(contenu);

    AdvPanel1 = new TPanneauDirection(QStringLiteral("AdvPanel1"), QStringLiteral("Renseignements"), contenu);
    auto *ligne = new QWidget(AdvPanel1);
    auto *ligneLayout = new QHBoxLayout(ligne);
    ligneLayout->setContentsMargins(0, 0, 0, 0);
    ImagePhoto = new QLabel(ligne);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    // Remplit scales the photo to this size, so the panel's layout does not move from one pupil to
    // the next.
    ImagePhoto->setFixedSize(108, 144);
    ImagePhoto->setFrameShape(QFrame::Box);
    ligneLayout->addWidget(ImagePhoto);
    auto *identite = new QVBoxLayout;
    lblNom = DirectionLabel(ligne, "lblNom");
    QFont gras = lblNom->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 4);
    lblNom->setFont(gras);
    lblClasse = DirectionLabel(ligne, "lblClasse");
    lblAge = DirectionLabel(ligne, "lblAge");
    identite->addWidget(lblNom);
    identite->addWidget(lblClasse);
    identite->addWidget(lblAge);
    identite->addStretch();
    ligneLayout->addLayout(identite, 1);
    AdvPanel1->Corps()->addWidget(ligne);

    PanAbsence = new TPanneauDirection(QStringLiteral("PanAbsence"), QStringLiteral("Absences"), contenu);
    PanCourrier = new TPanneauDirection(QStringLiteral("PanCourrier"), QStringLiteral("Courriers"), contenu);
    lstDocuments = new QTreeWidget(PanCourrier);
    lstDocuments->setObjectName(QStringLiteral("lstDocuments"));
    lstDocuments->setRootIsDecorated(false);
    lstDocuments->setHeaderLabels({QStringLiteral("Libellé du Document"), QStringLiteral("Date d'envoi")});
    lstDocuments->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstDocuments->setMinimumHeight(90);
    lstDocuments->setMaximumHeight(160);
    PanCourrier->Corps()->addWidget(lstDocuments);
    PanDiscipline =
        new TPanneauDirection(QStringLiteral("PanDiscipline"), QStringLiteral("Discipline"), contenu);
    PanBulletin = new TPanneauDirection(QStringLiteral("PanBulletin"), QStringLiteral("Bulletin"), contenu);
    for (TPanneauDirection *p : {AdvPanel1, PanAbsence, PanCourrier, PanDiscipline, PanBulletin})
        pile->addWidget(p);
    // Takes the height left over, so folded panels gather at the top instead of spreading out.
    pile->addStretch();
}

TFrmDirection::~TFrmDirection()
{
    LibereEleve();
}

// Releases what was loaded for the pupil, not the pupil himself, who is not owned here. Clearing
// the pointer makes a second call do nothing, which matters when the form is closed and then
// destroyed. The pupil must still exist, so this must not be called once the year's objects are
// gone.
void TFrmDirection::LibereEleve()
{
    if (!m_eleve)
        return;
    m_eleve->ReleaseBulletins();
    m_eleve->ReleaseAbsences();
    m_eleve = nullptr;
}

void TFrmDirection::closeEvent(QCloseEvent *event)
{
    LibereEleve();
    QWidget::closeEvent(event);
}

void TFrmDirection::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    // Other custom events are left to the base class, as are window messages this form does not
    // handle.
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_ELEVE_SELECTIONNE:
        EleveSelectionne(message->WParamAs<TEleve>(), message->LParamAs<TClasse>());
        break;
    case MSG_ANNEE_CHANGEE:
    case MSG_ARBRES_RECONSTRUITS:
        // The year's objects are gone: forget the pupil without touching it.
        m_eleve = nullptr;
        if (const TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        Vide();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

// Releases the former pupil's data only when the pupil really changes; selecting the same one
// again refills the panels without dropping what is loaded. A null pupil releases the former one
// and fills nothing.
void TFrmDirection::EleveSelectionne(TEleve *eleve, TClasse *classe)
{
    if (eleve != m_eleve) {
        LibereEleve();
        m_eleve = eleve;
    }
    if (m_ecole && classe && m_eleve)
        Remplit(*m_eleve, *classe);
}

void TFrmDirection::Remplit(TEleve &eleve, TClasse &classe)
{
    QImage photo;
    // The photo is stretched to the label without keeping its proportions. Without the clear
    // below, a pupil with no photo would be shown with the face of the one before.
    if (eleve.GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(
            photo.scaled(ImagePhoto->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    else
        ImagePhoto->clear();
    lblNom->setText(eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM);
    lblClasse->setText(classe.GetLibelle());
    lblAge->setText(QString::number(eleve.GetAge()) + QStringLiteral(" ans"));

    const TSyntheseDirectionHooks &hooks = SyntheseDirectionHooks();
    // Each hook may be unset. The panel then gets its plain title and an empty text, which also
    // wipes what the previous pupil left there.
    const TPanneauSynthese absences = hooks.Absences ? PanneauAbsences(hooks.Absences(eleve))
                                                     : TPanneauSynthese{QStringLiteral("Absences"), {}};
    PanAbsence->SetTitre(absences.Titre);
    PanAbsence->SetTexte(absences.Texte);

    const TPanneauSynthese discipline = hooks.Discipline ? PanneauDiscipline(hooks.Discipline(eleve))
                                                         : TPanneauSynthese{QStringLiteral("Discipline"), {}};
    PanDiscipline->SetTitre(discipline.Titre);
    PanDiscipline->SetTexte(discipline.Texte);

    RemplitCourriers(eleve);

    // Here a missing hook is passed on as an empty optional, so PanneauBulletin chooses the title
    // and text for that case itself.
    const TPanneauSynthese bulletin = PanneauBulletin(hooks.Bulletin ? hooks.Bulletin(eleve) : std::nullopt);
    PanBulletin->SetTitre(bulletin.Titre);
    PanBulletin->SetTexte(bulletin.Texte);
}

void TFrmDirection::RemplitCourriers(TEleve &eleve)
{
    lstDocuments->clear();
    PanCourrier->SetTexte({});
    TDocumentsEleve *documents = eleve.GetDocuments();
    // The document list may be null, which ends the loop at once and leaves the tree empty.
    for (int i = 0; documents && i < documents->Count(); ++i) {
        const TDocumentEleve *d = documents->GetItem(i);
        auto *item = new QTreeWidgetItem(lstDocuments);
        item->setText(0, d->GetLibelle());
        // A document without a sending date gets an empty cell rather than a formatted zero date.
        item->setText(1, d->DATE_ENVOI.IsZero()
                             ? QString()
                             : d->DATE_ENVOI.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
        // The picture number is kept as item data, with -1 for a route that has none; no icon is
        // set here.
        item->setData(0, Qt::UserRole, DirectionImageDocument(*d));
    }
}

// Uses no pupil at all, so it can run after the year's objects are gone. Only three titles are put
// back, because Remplit never changes those of the identity and mail panels.
void TFrmDirection::Vide()
{
    ImagePhoto->clear();
    lblNom->clear();
    lblClasse->clear();
    lblAge->clear();
    for (TPanneauDirection *p : {PanAbsence, PanCourrier, PanDiscipline, PanBulletin})
        p->SetTexte({});
    lstDocuments->clear();
    PanAbsence->SetTitre(QStringLiteral("Absences"));
    PanDiscipline->SetTitre(QStringLiteral("Discipline"));
    PanBulletin->SetTitre(QStringLiteral("Bulletin"));
}

namespace {

// Registering and unregistering must use the same name, so both take it from here. The static is
// built on the first call, which avoids depending on the order in which globals are initialised.
const QString &DirectionNomDossiers()
{
    static const QString nom = QStringLiteral("btnDossiersScolaires");
    return nom;
}

const QString &DirectionNomComptage()
{
    static const QString nom = QStringLiteral("btnComptageCEFA");
    return nom;
}

} // namespace

// Both commands share one module number, the position of "Direction" in ModulesDroits, so
// reordering that list moves them together.
void RegisterDirectionCommands()
{
    const int module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    TModuleCommand dossiers;
    dossiers.Module = module;
    dossiers.ObjectName = DirectionNomDossiers();
    dossiers.Caption = QStringLiteral("Dossiers Scolaires");
    dossiers.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmDirection(parent); }, 0);
        // The docked form is looked up again after docking, and the command stops there if it is
        // not of the expected type.
        auto *form = qobject_cast<TFrmDirection *>(main.DockedForm());
        if (!form)
            return;
        // The school goes in first because EleveSelectionne fills nothing without it;
        // ReplaySelection comes last so that the current selection reaches a form that is ready.
        form->SetEcole(main.Ecole());
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(dossiers));

    TModuleCommand comptage;
    comptage.Module = module;
    comptage.ObjectName = DirectionNomComptage();
    comptage.Caption = QStringLiteral("Comptage CEFA");
    comptage.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmCalcul(parent); }, 0);
        auto *form = qobject_cast<TFrmCalcul *>(main.DockedForm());
        if (!form)
            return;
        // The count is made once per showing, on the year given first.
        form->SetEcole(main.Ecole());
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(comptage));
}

// Removes the commands by object name, so it needs nothing kept from their registration.
void UnregisterDirectionCommands()
{
    UnregisterModuleCommand(DirectionNomDossiers());
    UnregisterModuleCommand(DirectionNomComptage());
}
