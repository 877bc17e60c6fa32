/*
 * Runs the pupil's own window: the chosen subject lists its competences, and each competence opens
 * two boxes where the pupil writes commitments. SetEleve must succeed before the window is shown,
 * because it sets the pupil and period that the other methods read. A click on a subject panel
 * goes to ChoisitMatiere and RemplitDetail, and a click on a competence link goes to
 * OuvreCompetence. Both boxes are stored together by EnregistreEngagements, whether an item is
 * picked, a box is left or QuitteSaisie forces it. The menu labels have no signals of their own,
 * so eventFilter turns their mouse events into page changes, printing and quitting.
 */
#include "pedagogy/ui/Frm_Eleves.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "pedagogy/ui/ListeHtml.h"

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kFondFenetre(53, 75, 117);
const QColor kVertBarre(113, 189, 7);
const QColor kPanneau(230, 237, 242);
const QColor kPanneauSurvol(180, 201, 216);
const QColor kCompte(201, 55, 110);

// Sized in points, so the text follows the screen's resolution while the fixed pixel geometries
// below do not.
QFont Tahoma8(bool gras = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    f.setBold(gras);
    return f;
}

// The window's own pictures, drawn rather than shipped.
QPixmap DessinMenu(const QString &nom)
{
    // A name that matches none of the branches gives back a fully transparent picture.
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 3));
    if (nom == QLatin1String("accueil")) {
        g.drawPolyline(QPolygon({QPoint(6, 24), QPoint(24, 8), QPoint(42, 24)}));
        g.drawRect(12, 24, 24, 18);
    } else if (nom == QLatin1String("historique")) {
        g.drawEllipse(8, 8, 32, 32);
        g.drawLine(24, 24, 24, 13);
        g.drawLine(24, 24, 33, 28);
    } else if (nom == QLatin1String("travaux")) {
        g.drawRect(10, 6, 28, 36);
        // Four text lines, at y = 14, 20, 26 and 32, inside a sheet that ends at y = 42.
        for (int y = 14; y <= 32; y += 6)
            g.drawLine(15, y, 33, y);
    } else if (nom == QLatin1String("messagerie")) {
        g.drawRect(6, 12, 36, 24);
        g.drawPolyline(QPolygon({QPoint(6, 12), QPoint(24, 26), QPoint(42, 12)}));
    } else if (nom == QLatin1String("quitter")) {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 120 and sweeping 300 degrees ends at 60, which leaves a gap at the top for
        // the upright stroke.
        g.drawArc(10, 10, 28, 28, 120 * 16, 300 * 16);
        g.drawLine(24, 6, 24, 22);
    } else if (nom == QLatin1String("imprimer")) {
        g.drawRect(12, 6, 24, 12);
        g.drawRect(6, 18, 36, 16);
        g.drawRect(12, 30, 24, 12);
    }
    return p;
}

// An orange disc with a white exclamation mark, shown beside a commitment box when a store reports
// that commitment.
QPixmap DessinMarque()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(255, 140, 0));
    g.setPen(Qt::NoPen);
    g.drawEllipse(1, 1, 14, 14);
    g.setPen(QPen(Qt::white, 2));
    g.drawLine(8, 4, 8, 9);
    g.drawPoint(8, 12);
    return p;
}

} // namespace

// ---------------------------------------------------------------- TMyPanel

TMyPanel::TMyPanel(QWidget *parent) : QFrame(parent)
{
    // Without this the frame would not paint its palette's Window colour, which is how Survol
    // highlights a panel.
    setAutoFillBackground(true);
    setFixedHeight(40);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

// The signal carries the panel itself, so one slot can serve the whole list.
void TMyPanel::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    Q_EMIT Entree(this);
}

void TMyPanel::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    Q_EMIT Sortie(this);
}

// Fires on the press, not the release, and for whichever mouse button is used.
void TMyPanel::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    Q_EMIT Choisi(this);
}

// ---------------------------------------------------------------- TFrmEleves

TFrmEleves::TFrmEleves(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEleves"));
    setWindowTitle(QStringLiteral("Quio - Mode élève"));
    // No caption buttons: "QUITTER" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The children are placed at absolute pixel positions, so the size has to stay fixed.
    setFixedSize(1036, 722);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFondFenetre);
    setPalette(pal);

    // Built first, because the layout rule just below and the later queries about pupil, subjects
    // and competences are put to this school object.
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false, TDateTime(),
                                       std::nullopt, false);
    // Decided once from the school year, then passed on wherever a wording or the history depends
    // on the layout.
    m_ancienne = ModeEleve::AncienneDisposition(m_ecole->AnneeScolaire);

    // Menu band.
    auto entree = [this](const QString &image, const QString &texte, int x, QLabel *&img, QLabel *&lbl) {
        // Builds one menu entry in a column 100 pixels wide starting at x. The picture is 48 wide
        // and starts at x + 26, so its middle falls at x + 50, the middle of the caption.
        img = new QLabel(this);
        img->setPixmap(DessinMenu(image));
        img->setGeometry(x + 26, 12, 48, 48);
        img->setObjectName(QStringLiteral("img_") + image);
        lbl = new QLabel(texte, this);
        lbl->setObjectName(QStringLiteral("lbl_") + image);
        lbl->setAlignment(Qt::AlignCenter);
        lbl->setGeometry(x, 62, 100, 18);
        lbl->setStyleSheet(QStringLiteral("color: white;"));
        // A QLabel has no clicked signal, so both halves of the entry report their mouse events to
        // eventFilter.
        img->installEventFilter(this);
        lbl->installEventFilter(this);
        img->setCursor(Qt::PointingHandCursor);
        lbl->setCursor(Qt::PointingHandCursor);
    };
    QLabel *imgTravaux = nullptr, *lblTravaux = nullptr, *imgMessagerie = nullptr, *lblMessagerie = nullptr;
    entree(QStringLiteral("accueil"), QStringLiteral("ACCUEIL"), 300, m_imgAccueil, m_lblAccueil);
    entree(QStringLiteral("historique"), QStringLiteral("HISTORIQUE"), 400, m_imgHistorique, m_lblHistorique);
    entree(QStringLiteral("travaux"), QStringLiteral("MES TRAVAUX"), 500, imgTravaux, lblTravaux);
    entree(QStringLiteral("messagerie"), QStringLiteral("MESSAGERIE"), 600, imgMessagerie, lblMessagerie);
    entree(QStringLiteral("quitter"), QStringLiteral("QUITTER"), 820, m_imgQuitter, lblQuitter);
    entree(QStringLiteral("imprimer"), QStringLiteral("IMPRIMER"), 920, m_imgPrint, lblImprimer);
    // These two entries stay inactive: eventFilter has no branch for them, and the hand cursor set
    // by the helper is put back to an arrow.
    for (QLabel *l : {imgTravaux, lblTravaux, imgMessagerie, lblMessagerie}) {
        l->setEnabled(false);
        l->setCursor(Qt::ArrowCursor);
    }
    lblTravaux->setStyleSheet(QStringLiteral("color: #8a9bb8;"));
    lblMessagerie->setStyleSheet(QStringLiteral("color: #8a9bb8;"));
    // The green bar under the current page's entry: 80 wide from x + 10, so centred in the same
    // 100-pixel column.
    auto barre = [this](int x) {
        auto *b = new QFrame(this);
        b->setGeometry(x + 10, 82, 80, 4);
        b->setAutoFillBackground(true);
        QPalette p = b->palette();
        p.setColor(QPalette::Window, kVertBarre);
        b->setPalette(p);
        return b;
    };
    barAccueil = barre(300);
    barHistorique = barre(400);
    barHistorique->hide();

    // Identity.
    auto *identite = new QFrame(this);
    identite->setGeometry(12, 12, 270, 150);
    lblPhoto = new QLabel(QStringLiteral("Pas de photo"), identite);
    lblPhoto->setGeometry(0, 0, 100, 130);
    lblPhoto->setAlignment(Qt::AlignCenter);
    lblPhoto->setStyleSheet(QStringLiteral("background: #e6edf2; color: #354b75;"));
    lblPrenom = new QLabel(identite);
    lblNom = new QLabel(identite);
    lblClasse = new QLabel(identite);
    // The three lines fall at y = 10, 36 and 62, to the right of the photo, which is 100 wide.
    int y = 10;
    for (QLabel *l : {lblPrenom, lblNom, lblClasse}) {
        l->setGeometry(110, y, 160, 20);
        l->setStyleSheet(QStringLiteral("color: white;"));
        y += 26;
    }
    lblNom->setFont(Tahoma8(true));

    // Home page: the subject list.
    panListe = new QFrame(this);
    panListe->setGeometry(12, 180, 290, 530);
    // The selector names this one frame, so the white background does not spread to the child
    // widgets.
    panListe->setStyleSheet(QStringLiteral("QFrame#panListe { background: white; }"));
    panListe->setObjectName(QStringLiteral("panListe"));
    auto *vl = new QVBoxLayout(panListe);
    lblTitreListe = new QLabel(panListe);
    lblTitreListe->setFont(Tahoma8(true));
    lblPeriode = new QLabel(panListe);
    vl->addWidget(lblTitreListe);
    vl->addWidget(lblPeriode);
    sbMatieres = new QScrollArea(panListe);
    sbMatieres->setWidgetResizable(true);
    sbMatieres->setFrameShape(QFrame::NoFrame);
    auto *contenu = new QWidget;
    m_layoutMatieres = new QVBoxLayout(contenu);
    m_layoutMatieres->setContentsMargins(0, 0, 0, 0);
    m_layoutMatieres->setSpacing(1);
    // The stretch must remain the last item: it pushes the panels to the top, and RemplitMatieres
    // inserts in front of it.
    m_layoutMatieres->addStretch(1);
    sbMatieres->setWidget(contenu);
    vl->addWidget(sbMatieres, 1);

    // Subject detail.
    panDetail = new QFrame(this);
    panDetail->setObjectName(QStringLiteral("panDetail"));
    panDetail->setGeometry(314, 180, 710, 260);
    panDetail->setStyleSheet(QStringLiteral("QFrame#panDetail { background: white; }"));
    lblMatiere = new QLabel(panDetail);
    lblMatiere->setGeometry(19, 8, 600, 22);
    QFont titre = Tahoma8(true);
    titre.setPointSize(11);
    lblMatiere->setFont(titre);
    lblCompte = new QLabel(panDetail);
    lblCompte->setGeometry(19, 32, 600, 18);
    lblCompte->setStyleSheet(QStringLiteral("color: rgb(201,55,110);"));
    auto *scroll = new QScrollArea(panDetail);
    scroll->setGeometry(0, 56, 710, 200);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    panCompetences = new QWidget;
    panCompetences->setObjectName(QStringLiteral("panCompetences"));
    panCompetences->setStyleSheet(QStringLiteral("QWidget#panCompetences { background: white; }"));
    // The scroll area is not set to resize its widget, so the height has to come from the panel
    // itself. RemplitDetail raises it to fit the rows.
    panCompetences->setMinimumSize(690, 10);
    scroll->setWidget(panCompetences);
    panDetail->hide();

    // Commitments.
    panEngagement = new QFrame(this);
    panEngagement->setObjectName(QStringLiteral("panEngagement"));
    panEngagement->setGeometry(314, 452, 710, 258);
    panEngagement->setStyleSheet(QStringLiteral("QFrame#panEngagement { background: white; }"));
    auto *titreEng = new QLabel(QStringLiteral("Mes engagements pour la compétence :"), panEngagement);
    titreEng->setGeometry(19, 10, 600, 20);
    titreEng->setFont(Tahoma8(true));
    lblCompetence = new QLabel(panEngagement);
    lblCompetence->setGeometry(19, 32, 670, 50);
    lblCompetence->setWordWrap(true);
    lblCompetence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Builds one commitment line and hands back its box and its warning picture through the
    // reference parameters.
    auto boite = [this](const QString &texte, int y, QComboBox *&cmb, QLabel *&marque) {
        auto *l = new QLabel(texte, panEngagement);
        l->setGeometry(19, y, 100, 22);
        cmb = new QComboBox(panEngagement);
        // Must come before the calls to setCompleter and lineEdit, since a box that is not
        // editable has no line edit.
        cmb->setEditable(true);
        // Pressing Enter must not add the typed text to the list of proposals.
        cmb->setInsertPolicy(QComboBox::NoInsert);
        // Stored as typed: no proposal completes what the pupil writes.
        cmb->setCompleter(nullptr);
        cmb->setGeometry(120, y, 540, 24);
        // Focus and key events can reach either the box or its inner line edit, so both are
        // watched.
        cmb->installEventFilter(this);
        cmb->lineEdit()->installEventFilter(this);
        marque = new QLabel(panEngagement);
        marque->setPixmap(DessinMarque());
        marque->setGeometry(668, y + 4, 16, 16);
        marque->hide();
    };
    boite(QStringLiteral("Engagement 1:"), 100, cmbEngagement1, imgMarque1);
    boite(QStringLiteral("Engagement 2:"), 140, cmbEngagement2, imgMarque2);
    cmbEngagement1->setObjectName(QStringLiteral("cmbEngagement1"));
    cmbEngagement2->setObjectName(QStringLiteral("cmbEngagement2"));
    connect(cmbEngagement1->lineEdit(), &QLineEdit::textEdited, this, [this] { m_frappe1 = true; });
    connect(cmbEngagement2->lineEdit(), &QLineEdit::textEdited, this, [this] { m_frappe2 = true; });
    // An item picked from the list is stored at once; typed text waits for
    // the box to be left.
    connect(cmbEngagement1, &QComboBox::activated, this, [this] {
        // Qt emits activated only for a choice made by the user, so refilling the list in
        // OuvreCompetence does not come through here.
        m_frappe1 = false;
        EnregistreEngagements();
    });
    connect(cmbEngagement2, &QComboBox::activated, this, [this] {
        m_frappe2 = false;
        EnregistreEngagements();
    });
    panEngagement->hide();

    // History page.
    panHistorique = new QFrame(this);
    panHistorique->setObjectName(QStringLiteral("panHistorique"));
    // Covers the area of the subject list and of both right-hand panels: from x = 12, a width of
    // 1012 reaches 1024, the right edge of panDetail (314 + 710).
    panHistorique->setGeometry(12, 180, 1012, 530);
    panHistorique->setStyleSheet(QStringLiteral("QFrame#panHistorique { background: white; }"));
    auto *vh = new QVBoxLayout(panHistorique);
    auto *titreHist = new QLabel(QStringLiteral("Historique de mes engagements"), panHistorique);
    titreHist->setFont(titre);
    vh->addWidget(titreHist);
    HtmLstDetail = new TListeHtml(panHistorique);
    vh->addWidget(HtmLstDetail, 1);
    panHistorique->hide();

    lblTitreListe->setText(ModeEleve::TitreListe(m_ancienne));
}

TFrmEleves::~TFrmEleves() = default;

// One function shared by all windows, returned by reference so that a caller can set it. While it
// is empty, PrintEngagement shows the report; once set, it receives the print data instead.
std::function<void(const ModeEleve::TImpressionEngagements &)> &TFrmEleves::ApercuEngagements()
{
    static std::function<void(const ModeEleve::TImpressionEngagements &)> apercu;
    return apercu;
}

// Returns false, after telling the user, when the school year has no such pupil. m_eleve is then
// null, so the window must not be shown.
bool TFrmEleves::SetEleve(int eleveId)
{
    m_eleve = m_ecole->GetEleveById(eleveId);
    if (!m_eleve) {
        ShowError(QStringLiteral("L'élève identifié n'est pas inscrit dans l'année scolaire en cours !"));
        return false;
    }
    m_eleveId = eleveId;
    QImage photo;
    // The photo is stretched to the 100 by 130 label whatever its proportions. With no usable
    // photo the label keeps its "Pas de photo" text.
    if (m_eleve->GetPhoto(photo) && !photo.isNull())
        lblPhoto->setPixmap(QPixmap::fromImage(photo.scaled(lblPhoto->size(), Qt::IgnoreAspectRatio)));
    lblPrenom->setText(m_eleve->PRENOM);
    lblNom->setText(m_eleve->GetNomMajuscule());
    lblClasse->setText(m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString());
    // Must be set before RemplitMatieres, which reads it. PrintEngagement takes a negative value
    // to mean that there is nothing to print.
    m_periode = ModeEleve::DernierePeriode(m_eleve);
    RemplitMatieres();
    return true;
}

void TFrmEleves::RemplitMatieres()
{
    lblPeriode->setText(ModeEleve::LignePeriode(m_periode));
    // Deleting a widget also takes it out of its layout. The list is cleared straight after,
    // because Survol and the click handler walk through it and must not meet deleted panels.
    qDeleteAll(m_panneaux);
    m_panneaux.clear();
    for (const ModeEleve::TMatiereEleve &m : ModeEleve::Matieres(m_ecole.get(), m_eleve, m_periode)) {
        // Created without a parent: insertWidget below gives it to the scroll area's content
        // widget, which then owns it.
        auto *p = new TMyPanel;
        p->Matiere = m.Matiere;
        p->setObjectName(QStringLiteral("panMatiere") + QString::number(m.Matiere->Id));
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, kPanneau);
        p->setPalette(pal);
        p->lblLibelle = new QLabel(m.Libelle, p);
        p->lblLibelle->setFont(Tahoma8(true));
        p->lblLibelle->setGeometry(8, 13, 170, 16);
        p->lblCompte = new QLabel(ModeEleve::CompteCompetences(m.Nombre), p);
        p->lblCompte->setFont(Tahoma8());
        p->lblCompte->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p->lblCompte->setGeometry(100, 13, 155, 16);
        p->lblCompte->setStyleSheet(QStringLiteral("color: rgb(201,55,110);"));
        // The labels pass the mouse to their panel.
        p->lblLibelle->setAttribute(Qt::WA_TransparentForMouseEvents);
        p->lblCompte->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(p, &TMyPanel::Entree, this, [this](TMyPanel *panel) { Survol(panel); });
        // Leaving highlights no panel. When the mouse goes straight to a neighbour, Qt sends the
        // leave before the enter, so the new panel ends up highlighted.
        connect(p, &TMyPanel::Sortie, this, [this](TMyPanel *) { Survol(nullptr); });
        connect(p, &TMyPanel::Choisi, this, [this](TMyPanel *panel) {
            // Must run before ChoisitMatiere: the store uses m_matiere, so text still in a box
            // would otherwise be filed under the newly chosen subject.
            QuitteSaisie();
            // Only the clicked panel looks pressed; all the others are raised again.
            for (TMyPanel *autre : m_panneaux)
                autre->setFrameStyle(QFrame::Panel | (autre == panel ? QFrame::Sunken : QFrame::Raised));
            ChoisitMatiere(panel->Matiere);
        });
        // Inserts just before the closing stretch. With only the stretch present the count is 1
        // and the panel goes to index 0, the next one to index 1, which keeps the order of the
        // subjects.
        m_layoutMatieres->insertWidget(m_layoutMatieres->count() - 1, p);
        m_panneaux << p;
    }
}

// Repaints every panel, so no earlier highlight can remain. A null panel matches none and clears
// them all.
void TFrmEleves::Survol(TMyPanel *panel)
{
    for (TMyPanel *p : m_panneaux) {
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, p == panel ? kPanneauSurvol : kPanneau);
        p->setPalette(pal);
    }
}

// Expects pending text to be stored already. The commitment boxes are hidden because they still
// show a competence opened under the previous subject.
void TFrmEleves::ChoisitMatiere(TMatiere *matiere)
{
    m_matiere = matiere;
    RemplitDetail();
    panEngagement->hide();
}

// Rebuilds the rows from the pupil's data, both when a subject is chosen and after a store, so
// that the commitment counts stay up to date.
void TFrmEleves::RemplitDetail()
{
    // Only the direct labels are rows. They are deleted even when no subject is chosen, in which
    // case the method stops there.
    qDeleteAll(panCompetences->findChildren<QLabel *>(Qt::FindDirectChildrenOnly));
    if (!m_matiere)
        return;
    lblMatiere->setText(m_matiere->LIBELLE_OFFICIEL);
    const QList<ModeEleve::TCompetenceEleve> liste =
        ModeEleve::Competences(m_ecole.get(), m_eleve, m_periode, m_matiere->Id);
    // The sentence counts the ids gathered here, which are asked for separately from the rows in
    // liste.
    QStringList ids;
    m_eleve->GetEvaluationsCompetencesPIA()->ListeCompetencesNA(m_periode, m_matiere->Id, ids);
    lblCompte->setText(ModeEleve::PhraseCompte(m_ancienne, int(ids.size())));
    int i = 0;
    for (const ModeEleve::TCompetenceEleve &c : liste) {
        auto *lien = new QLabel(panCompetences);
        lien->setObjectName(QStringLiteral("lnkCompetence") + QString::number(c.Competence->Id));
        lien->setFont(Tahoma8());
        // The id only gives the link an address, without which QLabel would not emit
        // linkActivated; the slot uses the captured pointer. Escaping makes a < or & in the
        // competence text appear as written.
        lien->setText(QStringLiteral("<a href=\"%1\" style=\"color: blue;\">%2</a>")
                          .arg(c.Competence->Id)
                          .arg(c.Lien.toHtmlEscaped()));
        // Rows are 20 pixels apart: y = 2, 22, 42 and so on. The count label further right uses
        // the same y.
        lien->setGeometry(19, i * 20 + 2, 350, 18);
        TCompetencePIA *competence = c.Competence;
        connect(lien, &QLabel::linkActivated, this, [this, competence] { OuvreCompetence(competence); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        lien->show();
        auto *compte = new QLabel(ModeEleve::CompteEngagements(c.Engagements), panCompetences);
        compte->setObjectName(QStringLiteral("lblEngagements") + QString::number(c.Competence->Id));
        compte->setFont(Tahoma8());
        compte->setGeometry(419, i * 20 + 2, 120, 18);
        compte->show();
        ++i;
    }
    // Three rows give 70: the last label ends at 60, and 10 are left as a margin.
    panCompetences->setMinimumHeight(i * 20 + 10);
    panDetail->show();
}

// Fills both boxes with the proposals for this competence and then with the pupil's own texts. The
// warning pictures are cleared because they belong to the last store.
void TFrmEleves::OuvreCompetence(TCompetencePIA *competence)
{
    m_competence = competence;
    imgMarque1->hide();
    imgMarque2->hide();
    m_enregistre = true; // filling the boxes is no change of the pupil's
    const QStringList propositions = ModeEleve::Propositions(m_ecole.get(), competence);
    for (QComboBox *c : {cmbEngagement1, cmbEngagement2}) {
        c->clear();
        c->addItems(propositions);
        // Adding items to an empty box selects the first one and puts its text in the edit field.
        // Emptying the field keeps a proposal from passing for something the pupil wrote.
        c->setEditText(QString());
    }
    lblCompetence->setText(competence->Libelle);
    // Commitments are looked up by period, subject and competence, so without a subject the boxes
    // stay empty.
    if (m_matiere) {
        const auto textes = ModeEleve::Engagements(m_eleve, m_periode, m_matiere->Id, competence);
        cmbEngagement1->setEditText(textes.first);
        cmbEngagement2->setEditText(textes.second);
    }
    m_frappe1 = m_frappe2 = false;
    // Lowered only once both boxes hold their final text, so a store set off during the filling is
    // ignored.
    m_enregistre = false;
    panEngagement->show();
}

// Sends both texts together, whichever box set it off. It does nothing until a subject and a
// competence have been chosen.
void TFrmEleves::EnregistreEngagements()
{
    if (m_enregistre || !m_competence || !m_matiere)
        return;
    // Guards against re-entry: an error message can take the focus from a box, and that FocusOut
    // would call this method again.
    m_enregistre = true;
    try {
        const auto marques =
            ModeEleve::EnregistreEngagements(m_eleve, m_periode, m_matiere->Id, m_competence,
                                             cmbEngagement1->currentText(), cmbEngagement2->currentText());
        // An empty result leaves the pictures and the rows as they are. Otherwise each reported
        // commitment shows its picture, which stays until a competence is opened again.
        if (marques) {
            if (marques->Engagement1)
                imgMarque1->show();
            if (marques->Engagement2)
                imgMarque2->show();
            m_frappe1 = m_frappe2 = false;
            RemplitDetail();
        }
    } catch (const Exception &e) {
        // The typed text stays in the boxes, and the flag is lowered below, so leaving the box
        // again makes another attempt.
        ShowError(QStringLiteral("Les engagements n'ont pas pu être enregistrés : ") + e.Message());
    }
    m_enregistre = false;
}

// Stores what is being typed before an action that changes page, subject or window. Labels and
// panels take no focus when clicked, so a click on them would not make the box report that it was
// left.
void TFrmEleves::QuitteSaisie()
{
    // The dialog remembers its focused child even while its window is inactive, so this still
    // finds the box.
    QWidget *focus = focusWidget();
    const bool dansBoite =
        focus && (focus == cmbEngagement1 || focus == cmbEngagement2 || cmbEngagement1->isAncestorOf(focus) ||
                  cmbEngagement2->isAncestorOf(focus));
    if (!dansBoite)
        return;
    // In an active window this takes the focus from the box, and the resulting FocusOut already
    // stores through eventFilter.
    setFocus();
    // An inactive window moves no focus, so no leaving is reported: the
    // text is stored all the same (a second store changes nothing).
    EnregistreEngagements();
}

// Brings back the subject list but not the two right-hand panels that Image5Click hid; choosing a
// subject shows the details again.
void TFrmEleves::Image4Click()
{
    barAccueil->show();
    barHistorique->hide();
    panHistorique->hide();
    panListe->show();
}

void TFrmEleves::Image5Click()
{
    // Stored first, so that the history read a few lines below includes the text just typed.
    QuitteSaisie();
    barAccueil->hide();
    barHistorique->show();
    panListe->hide();
    panDetail->hide();
    panEngagement->hide();
    RemplitHistorique();
    panHistorique->show();
    // The page overlaps the panels of the home page, so it is brought to the front.
    panHistorique->raise();
}

void TFrmEleves::RemplitHistorique()
{
    // Read afresh on each visit to the page, because commitments may have changed in between.
    m_historique = ModeEleve::Historique(m_ecole.get(), m_eleve, m_ancienne, ModeEleve::NombrePeriodesPIA());
    HtmLstDetail->SetItems(m_historique);
}

void TFrmEleves::imgQuitterClick()
{
    // The text has to be stored while the window is still open and its boxes can be read.
    QuitteSaisie();
    accept();
}

void TFrmEleves::imgPrintClick()
{
    // Printing reads the pupil's stored data and not the boxes, so pending text must be stored
    // first.
    QuitteSaisie();
    PrintEngagement();
    // Takes off the bold set on hover at once, without waiting for a Leave event.
    MetEnGras(lblImprimer, false);
}

// Gathers the data, then gives it either to the function set through ApercuEngagements or to the
// report.
void TFrmEleves::PrintEngagement()
{
    // Emptied first, so an early return does not leave the data of an earlier print behind.
    m_imprime = {};
    if (m_periode < 0) {
        ShowMessage(ModeEleve::AucuneInformation());
        return;
    }
    if (!m_eleve)
        return;
    // The list reads no report card: a pupil without one is told there is
    // nothing to print rather than left without an answer.
    m_imprime = ModeEleve::DonneesImpression(m_ecole.get(), m_eleve, m_periode);
    if (m_imprime.Matieres.isEmpty()) {
        ShowMessage(ModeEleve::AucuneInformation());
        return;
    }
    if (ApercuEngagements()) {
        ApercuEngagements()(m_imprime);
        return;
    }
    // The report reads a hidden tree: subject, competence, commitment.
    QTreeWidget arbre;
    for (const ModeEleve::TNoeudMatiereImpression &m : m_imprime.Matieres) {
        // Report fields are passed as "name=value" strings. The parent argument sets the level:
        // null for a subject, nm for a competence, nc for a commitment.
        QTreeWidgetItem *nm =
            AddReportItem(&arbre, nullptr, m.NomMatiere, {QStringLiteral("NomMatiere=") + m.NomMatiere});
        for (const ModeEleve::TNoeudCompetenceImpression &c : m.Competences) {
            QStringList champs{QStringLiteral("NomCompetence=") + c.NomCompetence};
            // The field is left out altogether when there is no such phrase.
            if (!c.PhraseCompl.isEmpty())
                champs << QStringLiteral("PhraseCompl=") + c.PhraseCompl;
            QTreeWidgetItem *nc = AddReportItem(&arbre, nm, c.NomCompetence, champs);
            for (const ModeEleve::TNoeudEngagement &e : c.Engagements)
                AddReportItem(&arbre, nc, e.Engagement, {QStringLiteral("Engagement=") + e.Engagement});
        }
    }
    // The report works on the address of the local tree. Since arbre is declared earlier, it is
    // destroyed after the report.
    TRapport rapport(QStringLiteral("Liste des engagements"),
                     ModelePedagogie(QStringLiteral("ListeEngagements")), &arbre);
    // The heading variables must be set before ShowReport is called.
    rapport.SetVariable(QStringLiteral("NomEcole"), m_imprime.NomEcole);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_imprime.AnneeScolaire);
    rapport.SetVariable(QStringLiteral("NomEleve"), m_imprime.NomEleve);
    rapport.SetVariable(QStringLiteral("Classe"), m_imprime.Classe);
    rapport.SetVariable(QStringLiteral("Periode"), m_imprime.Periode);
    rapport.ShowReport();
}

void TFrmEleves::MetEnGras(QLabel *label, bool gras)
{
    QFont f = label->font();
    f.setBold(gras);
    label->setFont(f);
}

bool TFrmEleves::eventFilter(QObject *watched, QEvent *event)
{
    const QString nom = watched->objectName();
    // Acting on the release leaves the press without effect.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_imgAccueil || watched == m_lblAccueil)
            Image4Click();
        else if (watched == m_imgHistorique || watched == m_lblHistorique)
            Image5Click();
        else if (watched == m_imgQuitter || watched == lblQuitter)
            imgQuitterClick();
        else if (watched == m_imgPrint || watched == lblImprimer)
            imgPrintClick();
    } else if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        // The picture and the caption both put the caption in bold, so the entry reacts as one.
        if (watched == m_imgQuitter || watched == lblQuitter)
            MetEnGras(lblQuitter, true);
        else if (watched == m_imgPrint || watched == lblImprimer)
            MetEnGras(lblImprimer, true);
    } else if (event->type() == QEvent::Leave) {
        if (watched == m_imgQuitter)
            MetEnGras(lblQuitter, false);
        else if (watched == m_imgPrint)
            MetEnGras(lblImprimer, false);
    } else if (event->type() == QEvent::FocusOut) {
        // The watched object may be the inner line edit, whose parent is then the box. For other
        // widgets the result matches neither box and nothing is stored.
        auto *box = qobject_cast<QComboBox *>(watched);
        if (!box && watched->parent())
            box = qobject_cast<QComboBox *>(watched->parent());
        if (box == cmbEngagement1 || box == cmbEngagement2) {
            // The list popping up is no leaving of the box.
            auto *fe = static_cast<QFocusEvent *>(event);
            if (fe->reason() != Qt::PopupFocusReason)
                EnregistreEngagements();
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Enter moves to the other box and from the second back to the first. The move takes the
        // focus from the box being left, which stores both texts.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (watched == cmbEngagement1 || watched == cmbEngagement1->lineEdit())
                cmbEngagement2->setFocus();
            else if (watched == cmbEngagement2 || watched == cmbEngagement2->lineEdit())
                cmbEngagement1->setFocus();
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Enter in a box moves on, never closes the window.
        auto *ke = static_cast<QKeyEvent *>(event);
        // Returning false lets the key continue to the line edit. If it comes up to the dialog
        // unused, keyPressEvent drops it there.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
            (watched == cmbEngagement1->lineEdit() || watched == cmbEngagement2->lineEdit()))
            return false;
    }
    Q_UNUSED(nom);
    return QDialog::eventFilter(watched, event);
}

// QDialog's own handler would reject the dialog on Escape and click a default button on Enter, so
// those keys never reach it.
void TFrmEleves::keyPressEvent(QKeyEvent *event)
{
    // Escape and Enter do not end the program: only "QUITTER" does.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void TFrmEleves::closeEvent(QCloseEvent *event)
{
    // A close request from the system passes through no menu label, so pending text is stored here
    // as well.
    QuitteSaisie();
    QDialog::closeEvent(event);
}

// Returns 0 in both cases: after the window has been used, and when the pupil is not found, which
// SetEleve has already reported.
int ExecuteModeEleve(int eleveId)
{
    TFrmEleves fenetre;
    if (!fenetre.SetEleve(eleveId))
        return 0;
    // Lines up the two centres. On a 1920 by 1080 screen at the origin, (959, 539) less the
    // window's own (517, 360) puts the top left corner at (442, 179). The size is already fixed by
    // the constructor, so this works before the window is shown.
    if (QScreen *ecran = QGuiApplication::primaryScreen())
        fenetre.move(ecran->geometry().center() - fenetre.rect().center());
    ShowModal(fenetre);
    return 0;
}
