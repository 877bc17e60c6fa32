#include "absences/ui/Frm_PresenceEleve.h"

#include "absences/Class_Absences.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kMargePhotos = 18;
constexpr int kPasMolette = 30;
// The main window's teacher tree (its "Par professeur" arrangement).
constexpr int kArbreProfesseur = 4;

const char *const kJoursPresence[] = {"Dimanche", "Lundi",    "Mardi", "Mercredi",
                                      "Jeudi",    "Vendredi", "Samedi"};
const char *const kMoisPresence[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                     "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

QLabel *LibellePresence(const char *nom, QWidget *parent, int taille, bool gras = true)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(nom));
    QFont f = l->font();
    f.setPointSize(taille);
    f.setBold(gras);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The clock's picture, drawn: the program ships no image files.
QPixmap DessineHorloge(int taille)
{
    QPixmap image(taille, taille);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(Qt::white);
    const QPointF centre(taille / 2.0, taille / 2.0);
    p.drawEllipse(centre, taille / 2.0 - 2, taille / 2.0 - 2);
    p.drawLine(centre, centre + QPointF(0, -taille * 0.32));
    p.drawLine(centre, centre + QPointF(taille * 0.22, 0));
    return image;
}

} // namespace

TFrmPresence::TFrmPresence(QWidget *parent)
    : QWidget(parent), ScrollBox1(new QScrollArea(this)), lblJourSem(LibellePresence("lblJourSem", this, 16)),
      lblJour(LibellePresence("lblJour", this, 36)), lblMois(LibellePresence("lblMois", this, 16)),
      lblAnnee(LibellePresence("lblAnnee", this, 14, false)),
      lblPeriode(LibellePresence("lblPeriode", this, 14)),
      btnMoins(new QPushButton(QStringLiteral("<"), this)),
      btnPlus(new QPushButton(QStringLiteral(">"), this)), lblHeure(LibellePresence("lblHeure", this, 18)),
      Image3(new QLabel(this)), lblEnregistreur(LibellePresence("lblEnregistreur", this, 9, false)),
      Timer1(new QTimer(this)), m_periodes(std::make_unique<TPeriodeCours>())
{
    setObjectName(QStringLiteral("FrmPresence"));
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setWidgetResizable(false);
    m_contenu = new QWidget;
    m_contenu->setObjectName(QStringLiteral("pnlPhotos"));
    ScrollBox1->setWidget(m_contenu);
    ScrollBox1->viewport()->installEventFilter(this);

    btnMoins->setObjectName(QStringLiteral("btnMoins"));
    btnMoins->setToolTip(QStringLiteral("Fait précédent"));
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setToolTip(QStringLiteral("Fait suivant"));
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(DessineHorloge(36));
    Image3->setAlignment(Qt::AlignCenter);
    for (QLabel *l : {lblHeure, Image3}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    lblEnregistreur->setWordWrap(true);

    auto *droite = new QWidget(this);
    droite->setObjectName(QStringLiteral("pnlDroit"));
    droite->setFixedWidth(190);
    auto *colonne = new QVBoxLayout(droite);
    colonne->addWidget(lblJourSem);
    colonne->addWidget(lblJour);
    colonne->addWidget(lblMois);
    colonne->addWidget(lblAnnee);
    colonne->addSpacing(12);
    colonne->addWidget(lblPeriode);
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(btnMoins);
    ligne->addWidget(btnPlus);
    colonne->addLayout(ligne);
    colonne->addSpacing(12);
    colonne->addWidget(Image3);
    colonne->addWidget(lblHeure);
    colonne->addSpacing(12);
    auto *aide = new QHBoxLayout;
    auto *gauche = new QLabel(QStringLiteral("Présence"), droite);
    gauche->setObjectName(QStringLiteral("lblAideGauche"));
    auto *droit = new QLabel(QStringLiteral("Absence / Retard"), droite);
    droit->setObjectName(QStringLiteral("lblAideDroit"));
    for (QLabel *l : {gauche, droit}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        aide->addWidget(l);
    }
    colonne->addLayout(aide);
    colonne->addStretch(1);
    colonne->addWidget(lblEnregistreur);

    auto *principal = new QHBoxLayout(this);
    principal->addWidget(ScrollBox1, 1);
    principal->addWidget(droite);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmPresence::Timer1Timer);
    connect(btnMoins, &QPushButton::clicked, this, &TFrmPresence::btnMoinsClick);
    connect(btnPlus, &QPushButton::clicked, this, &TFrmPresence::btnPlusClick);
}

TFrmPresence::~TFrmPresence() = default;

void TFrmPresence::InitPresence(int professeurId, const QString &enregistreur, TEcole *ecole)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
    m_professeur = nullptr;
    m_enregistreur = enregistreur;
    m_codeEnregistreur = enregistreur;
    if (professeurId > 0 && ecole)
        m_professeur = ecole->GetProfesseurs()->FindById(professeurId);
    if (m_professeur) {
        m_enregistreur = m_professeur->GetFullName();
        m_codeEnregistreur = m_professeur->CODE_LOGIN;
    }
    lblEnregistreur->setText(m_enregistreur);
}

void TFrmPresence::FormShow()
{
    m_classe = nullptr;
    m_groupe = nullptr;
    Timer1Timer();
    Timer1->start();
    m_periode = m_periodeCourante;
    RafraichitMarques();
    const TDateTime aujourdhui = Clock::Today();
    lblJourSem->setText(QString::fromUtf8(kJoursPresence[WeekDayOf(aujourdhui) - 1]));
    lblJour->setText(QString::number(aujourdhui.Day()));
    lblMois->setText(QString::fromUtf8(kMoisPresence[aujourdhui.Month() - 1]));
    lblAnnee->setText(QString::number(aujourdhui.Year()));
    if (!m_eleves.isEmpty())
        ConstruitPhotos();
}

void TFrmPresence::Timer1Timer()
{
    const TDateTime maintenant = Clock::Now();
    lblHeure->setText(FormatTimeLong(maintenant));
    m_periodeCourante = m_periodes->GetPeriodeCourante(maintenant);
}

void TFrmPresence::btnMoinsClick()
{
    --m_periode;
    RafraichitMarques();
}

void TFrmPresence::btnPlusClick()
{
    if (m_periode + 1 <= m_periodeCourante)
        ++m_periode;
    RafraichitMarques();
}

void TFrmPresence::RetourPeriodeCourante()
{
    m_periode = m_periodeCourante;
    RafraichitMarques();
}

void TFrmPresence::RafraichitMarques()
{
    m_periode = std::clamp(m_periode, 1, std::max(1, GlobalParams.TOTPERIODE));
    lblPeriode->setText(LibellePeriodePresence(m_periode));
    lblPeriode->setStyleSheet(m_periode == m_periodeCourante ? QStringLiteral("color: green;")
                                                             : QStringLiteral("color: navy;"));
    const TDateTime aujourdhui = Clock::Today();
    for (TCadrePhoto *cadre : std::as_const(m_cadres))
        AppliqueStatut(cadre, StatutPresenceRelu(*static_cast<TEleve *>(cadre->Data), aujourdhui, m_periode));
}

void TFrmPresence::AppliqueStatut(TCadrePhoto *cadre, const TStatutPresence &statut)
{
    cadre->SetStatus(statut.Texte);
    cadre->SetStatusColor(statut.Couleur);
    cadre->SetStatusVisible(statut.Visible);
}

void TFrmPresence::LibereCadres()
{
    qDeleteAll(m_cadres);
    m_cadres.clear();
}

void TFrmPresence::ConstruitPhotos()
{
    ScrollBox1->hide();
    LibereCadres();
    const TDateTime aujourdhui = Clock::Today();
    for (TEleve *eleve : std::as_const(m_eleves)) {
        auto *cadre = new TCadrePhoto(m_contenu);
        cadre->setObjectName(QStringLiteral("CadrePhoto%1").arg(eleve->ELEVE_ID));
        cadre->Data = eleve;
        cadre->SetCaption(eleve->GetNomMajuscule());
        cadre->SetCaption2(eleve->PRENOM);
        QImage photo;
        if (eleve->GetPhoto(photo))
            cadre->AssignBitmap(photo);
        AppliqueStatut(cadre, StatutPresenceRelu(*eleve, aujourdhui, m_periode));
        connect(cadre, &TCadrePhoto::MouseDown, this, &TFrmPresence::ClicCadre);
        cadre->show();
        m_cadres.append(cadre);
    }
    DisposePhotos();
    ScrollBox1->show();
}

void TFrmPresence::DisposePhotos()
{
    const int largeur = std::max(ScrollBox1->viewport()->width(), TCadrePhoto::kLargeur + 2 * kMargePhotos);
    int x = kMargePhotos, y = kMargePhotos;
    for (TCadrePhoto *cadre : std::as_const(m_cadres)) {
        if (x > kMargePhotos && x + cadre->width() > largeur) {
            x = kMargePhotos;
            y += cadre->height() + 20;
        }
        cadre->move(x, y);
        x += cadre->width() + kMargePhotos;
    }
    const int hauteur = m_cadres.isEmpty() ? 0 : y + TCadrePhoto::kHauteur + kMargePhotos;
    m_contenu->resize(largeur, hauteur);
}

void TFrmPresence::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    DisposePhotos();
}

TCadrePhoto *TFrmPresence::CadreEleve(int eleveId) const
{
    for (TCadrePhoto *cadre : m_cadres)
        if (static_cast<TEleve *>(cadre->Data)->ELEVE_ID == eleveId)
            return cadre;
    return nullptr;
}

void TFrmPresence::ClicCadre(TCadrePhoto *cadre, Qt::MouseButton bouton)
{
    if (!cadre || (bouton != Qt::LeftButton && bouton != Qt::RightButton))
        return;
    TClicPresence clic;
    clic.Ecole = m_ecole;
    clic.Eleve = static_cast<TEleve *>(cadre->Data);
    clic.Jour = Clock::Today();
    clic.Periode = m_periode;
    clic.Professeur = m_professeur;
    clic.CodeEnregistreur = m_codeEnregistreur;
    clic.StatutAffiche = cadre->StatusVisible() ? cadre->Status() : QString();
    const TResultatPresence r =
        ClicPresence(clic, bouton == Qt::LeftButton ? TBoutonPresence::Gauche : TBoutonPresence::Droit);
    switch (r.Issue) {
    case TIssuePresence::Relu:
        RafraichitMarques();
        break;
    case TIssuePresence::Enregistre:
    case TIssuePresence::Erreur:
    case TIssuePresence::Inchange:
        AppliqueStatut(cadre, r.Statut);
        break;
    case TIssuePresence::Refuse:
        break;
    }
}

void TFrmPresence::OnClasse(TClasse *classe)
{
    if (!classe)
        return;
    if (classe == m_classe && GlobalVar.AfficherSortis == m_sortis)
        return;
    m_eleves.clear();
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (TEleve *e = classe->GetEleve(i); e && (GlobalVar.AfficherSortis || !e->FlgSortie))
            m_eleves.append(e);
    m_groupe = nullptr;
    ConstruitPhotos();
    m_classe = classe;
    m_sortis = GlobalVar.AfficherSortis;
}

void TFrmPresence::OnEleve(TEleve *eleve, TClasse *classe)
{
    if (GlobalVar.ModeTriArbre == kArbreProfesseur) {
        OnGroupe();
        return;
    }
    if (eleve)
        OnClasse(classe ? classe : eleve->Classe);
}

void TFrmPresence::OnGroupe()
{
    const TListeEleves *liste = GlobalVar.ElevesGroupe;
    if (!liste || liste->Count() == 0) {
        ScrollBox1->hide();
        return;
    }
    if (GlobalVar.GroupeSelectionne && GlobalVar.GroupeSelectionne == m_groupe)
        return;
    m_groupe = GlobalVar.GroupeSelectionne;
    QList<TEleve *> eleves;
    for (const auto &ligne : liste->Lignes)
        if (ligne.second)
            eleves.append(ligne.second);
    if (eleves == m_eleves && !m_cadres.isEmpty())
        return;
    // The class shown before keeps no register in memory.
    if (m_premierGroupe && m_premierGroupe->Classe)
        for (int i = 0; i < m_premierGroupe->Classe->NbEleves(); ++i)
            if (TEleve *e = m_premierGroupe->Classe->GetEleve(i))
                e->ReleaseAbsences();
    m_eleves = eleves;
    m_classe = nullptr;
    ConstruitPhotos();
    m_premierGroupe = m_eleves.isEmpty() ? nullptr : m_eleves.first();
}

void TFrmPresence::OnAnnee()
{
    // The year's objects are gone: nothing shown may point into them.
    LibereCadres();
    m_eleves.clear();
    m_classe = nullptr;
    m_groupe = nullptr;
    m_premierGroupe = nullptr;
    TFrmMain *main = TFrmMain::Instance();
    InitPresence(m_professeurId, m_professeur ? m_codeEnregistreur : m_enregistreur,
                 main ? main->Ecole() : nullptr);
}

void TFrmPresence::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        OnEleve(m->WParamAs<TEleve>(), m->LParamAs<TClasse>());
        break;
    case MSG_CLASSE_SELECTIONNEE:
        OnClasse(m->LParamAs<TClasse>());
        break;
    case MSG_GROUPE_SELECTIONNE:
        OnGroupe();
        break;
    case MSG_ANNEE_CHANGEE:
        OnAnnee();
        break;
    default:
        break;
    }
}

bool TFrmPresence::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        const auto *roue = static_cast<QWheelEvent *>(event);
        const int crans = roue->angleDelta().y() / 120;
        QScrollBar *barre = ScrollBox1->verticalScrollBar();
        barre->setValue(barre->value() - crans * kPasMolette);
        return true;
    }
    if ((watched == lblHeure || watched == Image3) && event->type() == QEvent::MouseButtonPress) {
        RetourPeriodeCourante();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

namespace {

constexpr int kTagPresenceBureau = 0;
constexpr int kTagPresenceProfesseur = 1;

void DockePresence(TFrmMain &main, int tag, int professeurId)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmPresence(parent); }, tag))
        return;
    auto *form = qobject_cast<TFrmPresence *>(main.DockedForm());
    if (!form)
        return;
    form->InitPresence(professeurId, main.CodeUtilisateur(), main.Ecole());
    form->FormShow();
    form->show();
    main.ReplaySelection();
}

} // namespace

void InstallPresence()
{
    TModuleCommand bureau;
    bureau.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    bureau.ObjectName = QStringLiteral("btnPriseDePresence");
    bureau.Caption = QStringLiteral("Prise de présence");
    bureau.Action = [](TFrmMain &main) { DockePresence(main, kTagPresenceBureau, 0); };
    RegisterModuleCommand(std::move(bureau));

    // Alone in the dock whatever OLDBULPROF says, until the teachers'
    // grade-entry windows can hold it.
    TModuleCommand professeur;
    professeur.Module = kModuleProfesseur;
    professeur.ObjectName = QStringLiteral("btnPriseDePresenceProf");
    professeur.Caption = QStringLiteral("Prise de présence");
    professeur.Action = [](TFrmMain &main) {
        DockePresence(main, kTagPresenceProfesseur, main.ProfesseurId());
    };
    RegisterModuleCommand(std::move(professeur));
}
