/*
 * Shows the pupils of the selected class or group as photo frames laid out in rows inside a scroll
 * area. Selection messages reach customEvent, which passes them to the On... handlers; these
 * gather the pupils in m_eleves and call ConstruitPhotos, which replaces the frames and lets the
 * subclass finish each one through PrepareCadre. m_classe, m_sortis and m_groupe remember what is
 * on show, so that a repeated selection costs nothing. Frames and lists hold plain pointers to
 * pupils owned elsewhere, so they must be emptied when the year's objects go.
 */
#include "shell/MurPhotos.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/CadrePhoto.h"
#include "shell/WindowMessages.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMargeMurPhotos = 18;
constexpr int kPasMoletteMur = 30;
// The main window's teacher tree (its "Par professeur" arrangement).
constexpr int kArbreParProfesseur = 4;

// Sunday comes first to match WeekDayOf, whose result less one is the index: 1 gives Dimanche, 7
// gives Samedi.
const char *const kJoursMur[] = {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};
const char *const kMoisMur[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

// The clock's picture, drawn: the program ships no image files.
QPixmap DessineHorlogeMur(int taille)
{
    // For a size of 36 the centre is (18, 18) and the radius 16, which keeps the 2-pixel outline
    // inside the picture. The long hand goes straight up and the short one to the right: three
    // o'clock.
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

QLabel *LibelleMurPhotos(const char *nom, QWidget *parent, int taille, bool gras)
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

// The constructor prepares the timer without starting it and leaves the date labels empty; a
// subclass starts Timer1 and calls AfficheDate when it wants them.
TMurPhotos::TMurPhotos(QWidget *parent)
    : QWidget(parent), ScrollBox1(new QScrollArea(this)), lblJourSem(LibelleMurPhotos("lblJourSem", this, 16)),
      lblJour(LibelleMurPhotos("lblJour", this, 36)), lblMois(LibelleMurPhotos("lblMois", this, 16)),
      lblAnnee(LibelleMurPhotos("lblAnnee", this, 14, false)), lblHeure(LibelleMurPhotos("lblHeure", this, 18)),
      Image3(new QLabel(this)), Timer1(new QTimer(this)), m_periodes(std::make_unique<TPeriodeCours>())
{
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size DisposePhotos gives it; a resizable one would be stretched by the
    // scroll area.
    ScrollBox1->setWidgetResizable(false);
    m_contenu = new QWidget;
    m_contenu->setObjectName(QStringLiteral("pnlPhotos"));
    ScrollBox1->setWidget(m_contenu);
    // Wheel events arrive at the viewport, not at the scroll area itself, so the filter has to sit
    // there.
    ScrollBox1->viewport()->installEventFilter(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(DessineHorlogeMur(36));
    Image3->setAlignment(Qt::AlignCenter);
    for (QLabel *l : {lblHeure, Image3}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMurPhotos::Timer1Timer);
}

TMurPhotos::~TMurPhotos() = default;

void TMurPhotos::Timer1Timer()
{
    const TDateTime maintenant = Clock::Now();
    lblHeure->setText(FormatTimeLong(maintenant));
    // Worked out again at each tick, so PeriodeCourante() can be up to a second behind, and is 0
    // before the first tick.
    m_periodeCourante = m_periodes->GetPeriodeCourante(maintenant);
}

void TMurPhotos::OublieSelection()
{
    // OnClasse turns a null class away before comparing, so a null m_classe never matches and the
    // next class is built.
    m_classe = nullptr;
    m_groupe = nullptr;
}

void TMurPhotos::AfficheDate()
{
    const TDateTime aujourdhui = Clock::Today();
    lblJourSem->setText(QString::fromUtf8(kJoursMur[WeekDayOf(aujourdhui) - 1]));
    lblJour->setText(QString::number(aujourdhui.Day()));
    lblMois->setText(QString::fromUtf8(kMoisMur[aujourdhui.Month() - 1]));
    lblAnnee->setText(QString::number(aujourdhui.Year()));
}

void TMurPhotos::LibereCadres()
{
    // The frames are deleted at once, not by deleteLater: calling this from inside a frame's own
    // MouseDown signal would destroy the sender while it is still emitting.
    qDeleteAll(m_cadres);
    m_cadres.clear();
}

void TMurPhotos::ConstruitPhotos()
{
    // Hidden while the frames are replaced, so the user does not see them pile up before
    // DisposePhotos has placed them.
    ScrollBox1->hide();
    LibereCadres();
    for (TEleve *eleve : std::as_const(m_eleves)) {
        auto *cadre = new TCadrePhoto(m_contenu);
        cadre->setObjectName(QStringLiteral("CadrePhoto%1").arg(eleve->ELEVE_ID));
        cadre->Data = eleve;
        cadre->SetCaption(eleve->GetNomMajuscule());
        cadre->SetCaption2(eleve->PRENOM);
        QImage photo;
        if (eleve->GetPhoto(photo))
            cadre->AssignBitmap(photo);
        // Called once the captions and photo are set, so the subclass sees a filled frame and may
        // still change any of it.
        PrepareCadre(cadre, eleve);
        connect(cadre, &TCadrePhoto::MouseDown, this, &TMurPhotos::ClicCadre);
        cadre->show();
        m_cadres.append(cadre);
    }
    DisposePhotos();
    ScrollBox1->show();
}

void TMurPhotos::DisposePhotos()
{
    // Never narrower than one frame with its two margins, even in a tiny window.
    const int largeur = std::max(ScrollBox1->viewport()->width(), TCadrePhoto::kLargeur + 2 * kMargeMurPhotos);
    int x = kMargeMurPhotos, y = kMargeMurPhotos;
    for (TCadrePhoto *cadre : std::as_const(m_cadres)) {
        // A frame wraps when it would pass the right edge, except the first of a row, which would
        // otherwise leave an empty row above it. With frames 100 wide and a width of 400, they
        // start at 18, 136 and 254; the fourth would end at 472 and goes to the next row.
        if (x > kMargeMurPhotos && x + cadre->width() > largeur) {
            x = kMargeMurPhotos;
            y += cadre->height() + 20;
        }
        cadre->move(x, y);
        x += cadre->width() + kMargeMurPhotos;
    }
    const int hauteur = m_cadres.isEmpty() ? 0 : y + TCadrePhoto::kHauteur + kMargeMurPhotos;
    m_contenu->resize(largeur, hauteur);
}

void TMurPhotos::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the positions depend on the width, so the frames are moved and no photo is read again.
    DisposePhotos();
}

TCadrePhoto *TMurPhotos::CadreEleve(int eleveId) const
{
    // Data is the pupil that ConstruitPhotos stored, which makes the cast valid.
    for (TCadrePhoto *cadre : m_cadres)
        if (static_cast<TEleve *>(cadre->Data)->ELEVE_ID == eleveId)
            return cadre;
    return nullptr;
}

bool TMurPhotos::ArbreDeGroupes() const
{
    return GlobalVar.ModeTriArbre == kArbreParProfesseur;
}

void TMurPhotos::OnClasse(TClasse *classe)
{
    if (!classe)
        return;
    // The flag counts as much as the class: the same class must be built again when pupils who
    // left are to appear or disappear.
    if (classe == m_classe && GlobalVar.AfficherSortis == m_sortis)
        return;
    m_eleves.clear();
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (TEleve *e = classe->GetEleve(i); e && (GlobalVar.AfficherSortis || !e->FlgSortie))
            m_eleves.append(e);
    m_groupe = nullptr;
    ConstruitPhotos();
    // Recorded only after the build: if reading a photo throws, selecting this class again is not
    // mistaken for a class already shown.
    m_classe = classe;
    m_sortis = GlobalVar.AfficherSortis;
}

void TMurPhotos::OnEleve(TEleve *eleve, TClasse *classe)
{
    // In the teacher tree the pupil clicked does not matter: the group comes from GlobalVar.
    // Elsewhere the class sent with the message wins over the pupil's own.
    if (ArbreDeGroupes()) {
        OnGroupe();
        return;
    }
    if (eleve)
        OnClasse(classe ? classe : eleve->Classe);
}

void TMurPhotos::OnGroupe()
{
    const TListeEleves *liste = GlobalVar.ElevesGroupe;
    if (!liste || liste->Count() == 0) {
        ScrollBox1->hide();
        return;
    }
    // Without a selected group this shortcut is not taken, and the comparison of pupils below
    // decides.
    if (GlobalVar.GroupeSelectionne && GlobalVar.GroupeSelectionne == m_groupe)
        return;
    m_groupe = GlobalVar.GroupeSelectionne;
    // Gathered apart from m_eleves so that the two can be compared. Sizes are compared as well as
    // sets, because sets alone would find A, A, B equal to A, B.
    QList<TEleve *> eleves;
    for (const auto &ligne : liste->Lignes)
        if (ligne.second)
            eleves.append(ligne.second);
    // The same pupils, whatever their order: nothing to read again.
    if (!m_cadres.isEmpty() && eleves.size() == m_eleves.size() &&
        QSet<TEleve *>(eleves.cbegin(), eleves.cend()) == QSet<TEleve *>(m_eleves.cbegin(), m_eleves.cend()))
        return;
    // The class shown before keeps no register in memory.
    if (m_premierGroupe && m_premierGroupe->Classe)
        for (int i = 0; i < m_premierGroupe->Classe->NbEleves(); ++i)
            if (TEleve *e = m_premierGroupe->Classe->GetEleve(i))
                e->ReleaseAbsences();
    m_eleves = eleves;
    m_classe = nullptr;
    ConstruitPhotos();
    // Set after the release above, which still needs the previous pupil. This one leads to the
    // class whose absences are released at the next change of group.
    m_premierGroupe = m_eleves.isEmpty() ? nullptr : m_eleves.first();
}

void TMurPhotos::OnAnnee()
{
    // The year's objects are gone: nothing shown may point into them.
    LibereCadres();
    m_eleves.clear();
    m_classe = nullptr;
    m_groupe = nullptr;
    m_premierGroupe = nullptr;
    AnneeChangee();
}

void TMurPhotos::customEvent(QEvent *event)
{
    // A pupil message carries the pupil in WParam and the class in LParam; a class message also
    // has its class in LParam. Custom events of other types go to the base class.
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

bool TMurPhotos::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        const auto *roue = static_cast<QWheelEvent *>(event);
        QScrollBar *barre = ScrollBox1->verticalScrollBar();
        // 30 pixels a notch; a finer wheel's smaller steps move by one notch.
        const int delta = roue->angleDelta().y();
        if (delta != 0) {
            // A delta of 240 gives 2 notches, so 60 pixels up; a delta of -40 divides to 0, is
            // raised to 1 and gives 30 pixels down. The scroll bar itself keeps the value in its
            // range.
            const int crans = std::max(1, std::abs(delta) / 120);
            barre->setValue(barre->value() + (delta > 0 ? -1 : 1) * crans * kPasMoletteMur);
        }
        // Consumed even when the vertical delta is 0, so the scroll area does not add its own
        // scrolling.
        return true;
    }
    // A QLabel has no clicked signal, hence the filter; any mouse button counts.
    if ((watched == lblHeure || watched == Image3) && event->type() == QEvent::MouseButtonPress) {
        HorlogeCliquee();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
