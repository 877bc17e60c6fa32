#include "gradeentry/ui/Frm_BulletinEleveCompetence.h"

#include "core/BulletinModelFamilies.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "gradeentry/BulletinCompetence.h"
#include "gradeentry/CertificatsCompetence.h"
#include "gradeentry/DecisionsCompetence.h"
#include "gradeentry/ui/ImpressionBulletinCompetence.h"
#include "internships/Class_Attestations.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/TypesDecision.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/PanneauDecision.h"
#include "reportcard/ResultatsBulletin.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_ChoixOrientation.h"
#include "reportcard/ui/Frm_ChoixRestriction.h"
#include "reportcard/ui/LignesCertificats.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kEvGComp = QStringLiteral("Ev. G.");
const QString kNEvComp = QStringLiteral("N. Ev.");
const QString kRessComp = QStringLiteral("Ress.");
const QString kValeurEvGIncorrecteComp = QStringLiteral("La valeur introduite est incorrecte");
constexpr int kRolePeriodeComp = Qt::UserRole + 1; // column's period index, on the header item
constexpr int kRoleLigneComp = Qt::UserRole + 2;   // the row's subject line

template <class W> W *NommeComp(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

QPixmap LosangeComp(const QColor &couleur)
{
    QPixmap p(21, 19);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath chemin;
    chemin.moveTo(10.5, 1);
    chemin.lineTo(20, 9.5);
    chemin.lineTo(10.5, 18);
    chemin.lineTo(1, 9.5);
    chemin.closeSubpath();
    peintre.fillPath(chemin, couleur);
    peintre.setPen(couleur.darker(140));
    peintre.drawPath(chemin);
    return p;
}

QPixmap CaseAjourComp(bool marque)
{
    QPixmap p(32, 16);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setPen(Qt::darkGray);
    peintre.drawRect(10, 2, 11, 11);
    if (marque) {
        peintre.setPen(QPen(QColor(200, 0, 0), 2));
        peintre.drawLine(12, 8, 15, 11);
        peintre.drawLine(15, 11, 20, 4);
    }
    return p;
}

// Only the "Ev. G." cells open an editor, and only when the window allows it.
class TDelegueEvGComp : public QStyledItemDelegate
{
public:
    TDelegueEvGComp(TFrmBulletinEleveCompetence *f) : QStyledItemDelegate(f), m_f(f) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        const QString legende = m_f->TreePIA->headerItem()->text(index.column());
        if (legende != kEvGComp || m_f->ModeProfesseur)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    TFrmBulletinEleveCompetence *m_f;
};

void CocheSansSignalComp(QAbstractButton *b, bool coche)
{
    const QSignalBlocker bloque(b);
    if (auto *r = qobject_cast<QRadioButton *>(b); r && !coche && r->isChecked()) {
        // A radio button of an exclusive group unchecks only without the group's rule.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
        return;
    }
    b->setChecked(coche);
}

QString TexteMemoComp(const QString &texte)
{
    QString t = texte;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

void ConfigureBoutonDecisionComp(QRadioButton *b, int type)
{
    b->setProperty("tag", type);
    QFont police(QStringLiteral("Tahoma"));
    police.setBold(true);
    b->setFont(police);
    QPalette palette = b->palette();
    palette.setColor(QPalette::WindowText, CouleurDecisionQt(type));
    b->setPalette(palette);
}

} // namespace

// ---------------------------------------------------------------- creation

TFrmBulletinEleveCompetence::TFrmBulletinEleveCompetence(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBulletinEleveCompetence"));
    setWindowTitle(QStringLiteral("Bulletin Scolaire"));
    imageITM << QPixmap(21, 19);
    imageITM[0].fill(Qt::transparent);
    for (const QColor &c :
         {QColor(0, 100, 0), QColor(144, 238, 144), QColor(255, 215, 0), QColor(255, 140, 0)})
        imageITM << LosangeComp(c);
    QPixmap gris(21, 19);
    gris.fill(Qt::transparent);
    QPainter(&gris).fillRect(4, 3, 13, 13, Qt::gray);
    imageITM << gris;
    imgAjour << CaseAjourComp(false) << CaseAjourComp(true);
    CreeControles();
}

TFrmBulletinEleveCompetence::~TFrmBulletinEleveCompetence() = default;

void TFrmBulletinEleveCompetence::CreeControles()
{
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    auto *titre = NommeComp(new QFrame(this), "PanTop");
    titre->setStyleSheet(QStringLiteral("#PanTop { background: #2f5f8f; }"));
    auto *titreLayout = new QHBoxLayout(titre);
    LabelModule = NommeComp(new QLabel(QStringLiteral("Bulletin Scolaire"), titre), "LabelModule");
    LabelModule->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14px;"));
    titreLayout->addWidget(LabelModule);
    principal->addWidget(titre);

    // Pupil header (deliberation only).
    PanInfoEleveDetail = NommeComp(new QFrame(this), "PanInfoEleveDetail");
    auto *entete = new QHBoxLayout(PanInfoEleveDetail);
    ImagePhoto = NommeComp(new QLabel(PanInfoEleveDetail), "ImagePhoto");
    ImagePhoto->setFixedSize(48, 60);
    ImagePhoto->setScaledContents(true);
    entete->addWidget(ImagePhoto);
    auto *identite = new QVBoxLayout;
    lblNom = NommeComp(new QLabel(PanInfoEleveDetail), "lblNom");
    lblClasse = NommeComp(new QLabel(PanInfoEleveDetail), "lblClasse");
    lblAge = NommeComp(new QLabel(PanInfoEleveDetail), "lblAge");
    QFont gras = lblNom->font();
    gras.setBold(true);
    lblNom->setFont(gras);
    identite->addWidget(lblNom);
    identite->addWidget(lblClasse);
    identite->addWidget(lblAge);
    entete->addLayout(identite, 1);
    btnSession = NommeComp(new QPushButton(QStringLiteral("1re Session"), PanInfoEleveDetail), "btnSession");
    entete->addWidget(btnSession);
    dtSession = NommeComp(new QDateEdit(PanInfoEleveDetail), "dtSession");
    dtSession->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtSession->hide();
    entete->addWidget(dtSession);
    PanStage = NommeComp(new QFrame(PanInfoEleveDetail), "PanStage");
    auto *stage = new QHBoxLayout(PanStage);
    stage->addWidget(new QLabel(QStringLiteral("Stages effectués:"), PanStage));
    rbOui = NommeComp(new QRadioButton(QStringLiteral("Oui"), PanStage), "rbOui");
    rbNOn = NommeComp(new QRadioButton(QStringLiteral("Non"), PanStage), "rbNOn");
    stage->addWidget(rbOui);
    stage->addWidget(rbNOn);
    entete->addWidget(PanStage);
    PanInfoEleveDetail->hide();
    principal->addWidget(PanInfoEleveDetail);

    Notebook1 = NommeComp(new QStackedWidget(this), "Notebook1");
    principal->addWidget(Notebook1, 1);

    TabInfoVide = NommeComp(new QWidget(Notebook1), "TabInfoVide");
    {
        auto *l = new QVBoxLayout(TabInfoVide);
        auto *info = new QLabel(QStringLiteral("Information"), TabInfoVide);
        info->setFont(gras);
        l->addStretch();
        l->addWidget(info, 0, Qt::AlignHCenter);
        l->addWidget(
            new QLabel(QStringLiteral("Aucun bulletin n'est disponible pour cet élève"), TabInfoVide), 0,
            Qt::AlignHCenter);
        l->addStretch();
    }
    Notebook1->addWidget(TabInfoVide);

    TabBulletinCompetenceAnnuel = NommeComp(new QWidget(Notebook1), "TabBulletinCompetenceAnnuel");
    auto *pageGrille = new QVBoxLayout(TabBulletinCompetenceAnnuel);
    pageGrille->setContentsMargins(0, 0, 0, 0);
    scrollBulletin = NommeComp(new QScrollArea(TabBulletinCompetenceAnnuel), "scrollBulletin");
    scrollBulletin->setWidgetResizable(true);
    auto *contenuGrille = new QWidget;
    auto *grille = new QVBoxLayout(contenuGrille);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setSpacing(0);
    headPIA = NommeComp(new QHeaderView(Qt::Horizontal, contenuGrille), "headPIA");
    headPIA->setModel(new QStandardItemModel(0, 1, headPIA));
    headPIA->setSectionResizeMode(QHeaderView::Fixed);
    headPIA->setStretchLastSection(false);
    headPIA->setMinimumSectionSize(0);
    headPIA->setDefaultAlignment(Qt::AlignCenter);
    headPIA->setFixedHeight(22);
    grille->addWidget(headPIA);
    TreePIA = NommeComp(new QTreeWidget(contenuGrille), "TreePIA");
    TreePIA->setRootIsDecorated(false);
    TreePIA->setItemsExpandable(false);
    TreePIA->setIndentation(0);
    TreePIA->setUniformRowHeights(true);
    TreePIA->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    TreePIA->setItemDelegate(new TDelegueEvGComp(this));
    TreePIA->header()->setSectionsMovable(false);
    TreePIA->header()->setSectionResizeMode(QHeaderView::Fixed);
    TreePIA->header()->setStretchLastSection(false);
    TreePIA->header()->setMinimumSectionSize(0);
    TreePIA->setStyleSheet(QStringLiteral("QTreeWidget::item { border: 1px solid #d0d0d0; }"));
    grille->addWidget(TreePIA, 1);
    scrollBulletin->setWidget(contenuGrille);
    pageGrille->addWidget(scrollBulletin, 1);

    PanInfo = NommeComp(new QFrame(TabBulletinCompetenceAnnuel), "PanInfo");
    PanInfo->setFixedHeight(210);
    auto *info = new QHBoxLayout(PanInfo);
    auto *colonne = new QVBoxLayout;
    const auto bouton = [&](const char *nom, const QString &texte) {
        auto *b = NommeComp(new QToolButton(PanInfo), nom);
        b->setText(texte);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(170);
        colonne->addWidget(b);
        return b;
    };
    btnCommunication = bouton("btnCommunication", QStringLiteral("Communications"));
    btnMotivation = bouton("btnMotivation", QStringLiteral("Motivation de la décision"));
    btnSynthese = bouton("btnSynthese", QStringLiteral("Commentaires du titulaire"));
    btnEngagement = bouton("btnEngagement", QStringLiteral("Engagements"));
    btnEngagement->hide();
    btnCertificat = bouton("btnCertificat", QStringLiteral("Certificats"));
    btnCertificat->setToolTip(QStringLiteral("Certificats"));
    colonne->addStretch();
    info->addLayout(colonne);
    Notebook2 = NommeComp(new QStackedWidget(PanInfo), "Notebook2");
    info->addWidget(Notebook2, 1);

    TabCommentaireTitulaire = NommeComp(new QWidget(Notebook2), "TabCommentaireTitulaire");
    {
        auto *l = new QVBoxLayout(TabCommentaireTitulaire);
        auto *haut = new QHBoxLayout;
        haut->addWidget(new QLabel(QStringLiteral("Commentaires du Titulaire "), TabCommentaireTitulaire));
        cmbPeriode = NommeComp(new QComboBox(TabCommentaireTitulaire), "cmbPeriode");
        haut->addWidget(cmbPeriode);
        PanCadenas =
            NommeComp(new QLabel(QStringLiteral("\U0001F512"), TabCommentaireTitulaire), "PanCadenas");
        PanCadenas->setToolTip(QStringLiteral("Commentaire verrouillé"));
        PanCadenas->hide();
        haut->addWidget(PanCadenas);
        haut->addStretch();
        l->addLayout(haut);
        memSynthese = NommeComp(new QPlainTextEdit(TabCommentaireTitulaire), "memSynthese");
        memSynthese->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memSynthese->installEventFilter(this);
        l->addWidget(memSynthese, 1);
    }
    Notebook2->addWidget(TabCommentaireTitulaire);
    TabResulatGeneral = CreePageGenerale();
    Notebook2->addWidget(TabResulatGeneral);
    TabResulatDynamique = CreePageDynamique();
    Notebook2->addWidget(TabResulatDynamique);
    TabCertificat = NommeComp(new QWidget(Notebook2), "TabCertificat");
    {
        auto *l = new QVBoxLayout(TabCertificat);
        auto *bande = new QLabel(QStringLiteral("Certificats"), TabCertificat);
        bande->setFont(gras);
        bande->setStyleSheet(QStringLiteral("background: #dde8f3; padding: 3px;"));
        l->addWidget(bande);
        sbCertificat = NommeComp(new QScrollArea(TabCertificat), "sbCertificat");
        auto *contenu = new QWidget;
        contenu->resize(460, 10);
        sbCertificat->setWidget(contenu);
        l->addWidget(sbCertificat, 1);
    }
    Notebook2->addWidget(TabCertificat);
    PanInfo->hide();
    pageGrille->addWidget(PanInfo);
    Notebook1->addWidget(TabBulletinCompetenceAnnuel);

    // Wiring.
    connect(btnSession, &QPushButton::clicked, this, [this] { btnSessionClick(); });
    connect(rbOui, &QRadioButton::clicked, this, [this] { rbOuiClick(); });
    connect(rbNOn, &QRadioButton::clicked, this, [this] { rbNOnClick(); });
    rbOui->installEventFilter(this);
    rbNOn->installEventFilter(this);
    connect(btnSynthese, &QToolButton::toggled, this, [this] { btnSyntheseClick(); });
    connect(btnCertificat, &QToolButton::toggled, this, [this] { btnCertificatClick(); });
    connect(cmbPeriode, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_remplissage)
            cmbPeriodeChange(i);
    });
    connect(TreePIA, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        if (!m_remplissage)
            TreePIAEdited(row, column, row->text(column));
    });
    connect(TreePIA, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *row, int column) { TreePIAMouseUp(row, column); });
}

QWidget *TFrmBulletinEleveCompetence::CreePageGenerale()
{
    auto *page = NommeComp(new QWidget(Notebook2), "TabResulatGeneral");
    auto *bande = new QLabel(QStringLiteral("Décision de délibérations"), page);
    bande->setObjectName(QStringLiteral("lblDecisionGenerale"));
    bande->setStyleSheet(QStringLiteral("background: #dde8f3; font-weight: bold; padding: 3px;"));
    bande->setGeometry(0, 0, 560, 22);
    auto *fixes = NommeComp(new QWidget(page), "PanDecisionFixe");
    fixes->setGeometry(5, 26, 560, 24);
    const auto radio = [&](const char *nom, const QString &texte, int type, int x) {
        auto *b = NommeComp(new QRadioButton(texte, fixes), nom);
        ConfigureBoutonDecisionComp(b, type);
        b->setGeometry(x, 2, 80, 20);
        connect(b, &QRadioButton::clicked, this, [this, b] { FixedDecisionMouseDown(b); });
        b->installEventFilter(this);
        return b;
    };
    rbAoa = radio("rbAoa", QStringLiteral("AOA"), DecisionAOA, 0);
    rbAob = radio("rbAob", QStringLiteral("AOB"), DecisionAOB, 70);
    rbAoc = radio("rbAoc", QStringLiteral("AOC"), DecisionAOC, 140);
    rbAjourne = radio("rbAjourne", QStringLiteral("Ajourné"), DecisionAjournement, 210);
    rbC3D = radio("rbC3D", QStringLiteral("C3D"), DecisionC3D, 290);
    rbEpreuve = radio("rbEpreuve", QStringLiteral("Epreuve"), DecisionEpreuve, 360);
    rbRapportCompetence =
        radio("rbRapportCompetence", QStringLiteral("Rapport Comp."), DecisionRapportCompetence, 440);
    rbRapportCompetence->setGeometry(440, 2, 110, 20);
    rbRapportCompetence->hide();
    ccbRestriction = NommeComp(new QLineEdit(page), "ccbRestriction");
    ccbRestriction->setReadOnly(true);
    ccbRestriction->setGeometry(5, 56, 300, 22);
    ccbRestriction->hide();
    edConseil = NommeComp(new QLineEdit(page), "edConseil");
    edConseil->setGeometry(310, 56, 240, 22);
    edConseil->hide();
    PanAOB = NommeComp(new QFrame(page), "PanAOB");
    PanAOB->setGeometry(5, 56, 468, 90);
    (new QVBoxLayout(PanAOB))->setContentsMargins(0, 0, 0, 0);
    memAOB = NommeComp(new QPlainTextEdit(PanAOB), "memAOB");
    memAOB->setReadOnly(true);
    memAOB->setPlaceholderText(QStringLiteral("Cliquez ici pour ajouter une restriction"));
    memAOB->viewport()->installEventFilter(this);
    PanAOB->layout()->addWidget(memAOB);
    PanAOB->hide();
    cbSousReserve = NommeComp(new QCheckBox(QStringLiteral("décision sous réserve"), page), "cbSousReserve");
    cbSousReserve->setGeometry(5, 152, 200, 20);
    connect(cbSousReserve, &QCheckBox::clicked, this, [this] { cbSousReserveClick(); });
    return page;
}

QWidget *TFrmBulletinEleveCompetence::CreePageDynamique()
{
    auto *page = NommeComp(new QWidget(Notebook2), "TabResulatDynamique");
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    auto *bande = new QLabel(QStringLiteral("Décision de délibérations"), page);
    bande->setStyleSheet(QStringLiteral("background: #dde8f3; font-weight: bold; padding: 3px;"));
    l->addWidget(bande);
    auto *corps = new QHBoxLayout;
    sbDecision = NommeComp(new QScrollArea(page), "sbDecision");
    sbDecision->setMinimumHeight(120);
    auto *contenu = new QWidget;
    contenu->resize(420, 110);
    sbDecision->setWidget(contenu);
    corps->addWidget(sbDecision, 1);
    auto *droite = new QVBoxLayout;
    lblAttestation = NommeComp(new QLabel(QStringLiteral("Attestation à délivrer:"), page), "lblAttestation");
    cmbAttestation = NommeComp(new QComboBox(page), "cmbAttestation");
    lnkInformation =
        NommeComp(new QLabel(QStringLiteral("<a href=\"#\">Informations sur l'attestation</a>"), page),
                  "lnkInformation");
    lblFormeSection =
        NommeComp(new QLabel(QStringLiteral("Formes/sect° autorisées:"), page), "lblFormeSection");
    ccbFormeSection = NommeComp(new QListWidget(page), "ccbFormeSection");
    ccbFormeSection->setMaximumHeight(70);
    for (QWidget *w : std::initializer_list<QWidget *>{lblAttestation, cmbAttestation, lnkInformation,
                                                       lblFormeSection, ccbFormeSection}) {
        droite->addWidget(w);
        w->hide();
    }
    PanAOBDecision1erDegre = NommeComp(new QFrame(page), "PanAOBDecision1erDegre");
    (new QVBoxLayout(PanAOBDecision1erDegre))->setContentsMargins(0, 0, 0, 0);
    memAOBDecision1erDegre = NommeComp(new QPlainTextEdit(PanAOBDecision1erDegre), "memAOBDecision1erDegre");
    memAOBDecision1erDegre->setReadOnly(true);
    memAOBDecision1erDegre->setPlaceholderText(QStringLiteral("Cliquez ici pour ajouter une restriction"));
    memAOBDecision1erDegre->viewport()->installEventFilter(this);
    PanAOBDecision1erDegre->layout()->addWidget(memAOBDecision1erDegre);
    PanAOBDecision1erDegre->hide();
    droite->addWidget(PanAOBDecision1erDegre);
    PanAReO = NommeComp(new QFrame(page), "PanAReO");
    (new QVBoxLayout(PanAReO))->setContentsMargins(0, 0, 0, 0);
    memAReO = NommeComp(new QPlainTextEdit(PanAReO), "memAReO");
    memAReO->setReadOnly(true);
    memAReO->setPlaceholderText(QStringLiteral("Cliquez ici pour ajouter une orientation"));
    memAReO->viewport()->installEventFilter(this);
    PanAReO->layout()->addWidget(memAReO);
    PanAReO->hide();
    droite->addWidget(PanAReO);
    droite->addStretch();
    corps->addLayout(droite, 1);
    l->addLayout(corps, 1);

    auto *cadreHint = NommeComp(new QFrame(this), "CoolHint");
    cadreHint->setFrameShape(QFrame::Box);
    CoolHint = cadreHint;
    CoolHint->setAutoFillBackground(true);
    auto *hint = new QVBoxLayout(CoolHint);
    memHint = NommeComp(new QPlainTextEdit(CoolHint), "memHint");
    memHint->setReadOnly(true);
    hint->addWidget(memHint);
    auto *fermer = NommeComp(new QPushButton(QStringLiteral("Fermer"), CoolHint), "CoolHint2KButton1");
    hint->addWidget(fermer);
    CoolHint->resize(300, 160);
    CoolHint->hide();
    connect(fermer, &QPushButton::clicked, CoolHint, &QWidget::hide);
    connect(lnkInformation, &QLabel::linkActivated, this, [this] { ciAfficheComplementClick(); });

    connect(cmbAttestation, &QComboBox::activated, this, [this] { cmbAttestationClick(); });
    cmbAttestation->installEventFilter(this);
    connect(ccbFormeSection, &QListWidget::itemChanged, this, [this] {
        if (m_remplissage)
            return;
        QStringList coches;
        for (int i = 0; i < ccbFormeSection->count(); ++i)
            if (ccbFormeSection->item(i)->checkState() == Qt::Checked)
                coches << ccbFormeSection->item(i)->text();
        ccbFormeSection->setToolTip(coches.size() == ccbFormeSection->count()
                                        ? QStringLiteral("Toutes les formes et sections")
                                        : coches.join(QStringLiteral(", ")));
        SaveDecision(m_typeDecision);
    });
    return page;
}

// ---------------------------------------------------------------- Init

void TFrmBulletinEleveCompetence::Init(TEcole *ecole, TProfesseur *professeur, bool deliberation)
{
    Ecole = ecole;
    Professeur = professeur;
    ModeProfesseur = professeur != nullptr;
    ModeDeliberation = deliberation;
    Session = 0;
    PeriodeChoisie = -1;
    PanInfoEleveDetail->setVisible(deliberation);
    if (deliberation) {
        Session = ecole ? SessionOfDate(ecole->AnneeScolaire, Clock::Now()) : 1;
        btnMotivation->show();
        btnCommunication->hide();
        LabelModule->setText(QStringLiteral("Délibérations"));
        ShowSession();
    } else {
        btnMotivation->hide();
        btnCommunication->show();
        LabelModule->setText(QStringLiteral("Bulletin Scolaire"));
        Notebook2->setCurrentWidget(TabCommentaireTitulaire);
    }
}

// ---------------------------------------------------------------- messages

void TFrmBulletinEleveCompetence::customEvent(QEvent *event)
{
    const int type = event->type();
    if (type < MSG_ELEVE_SELECTIONNE || type > MSG_ANCRER_GRILLE_ABSENCES)
        return QWidget::customEvent(event);
    if (RouteImpression(
            event, [this] { DemandeImpression(); },
            [this](const TPrintChoiceMessage &choix) { ImpressionChoisie(choix); }))
        return;
    auto *m = static_cast<TWindowMessage *>(event);
    if (type == MSG_ELEVE_SELECTIONNE)
        SelectionEleve(m->WParamAs<TEleve>(), m->LParamAs<TClasse>());
    else if (type == MSG_CLASSE_SELECTIONNEE)
        SelectionClasse();
}

void TFrmBulletinEleveCompetence::SelectionEleve(TEleve *eleve, TClasse *classe)
{
    if (EleveCourant && eleve != EleveCourant) {
        if (Ecole)
            Ecole->ReleaseBulletinsEleves();
        EleveCourant->ReleaseEvaluations();
    }
    EleveCourant = eleve;
    ClasseCourante = classe;
    BulletinCourant = nullptr;
    BasculeDemandee = false;
    ShowBulletin(eleve);
    if (!ModeDeliberation || BasculeDemandee)
        return;
    if (!btnCertificat->isChecked() && !btnSynthese->isChecked()) {
        ChooseResultPage();
        if (EleveCourant && (Notebook2->currentWidget() == TabResulatDynamique ||
                             Notebook2->currentWidget() == TabResulatGeneral))
            BuildDecisionsDynamiques(EleveCourant->CLASSE_CODE);
    }
    ShowStage(eleve);
    ShowEleveHeader(eleve);
    ccbRestriction->clear();
    ShowDecisionGenerale(eleve);
    ShowCertificats(eleve);
    SelectionClasse();
}

void TFrmBulletinEleveCompetence::SelectionClasse()
{
    if (!ClasseCourante)
        return;
    TWindowMessage m(MSG_RAFRAICHIR_CLASSE, TWindowMessage::FromPointer(ClasseCourante));
    SendToAllWindows(m);
}

// ---------------------------------------------------------------- the card

void TFrmBulletinEleveCompetence::ShowBulletin(TEleve *eleve)
{
    if (!eleve)
        return;
    bool cree = false;
    for (;;) {
        try {
            BulletinCourant = eleve->GetBulletin();
        } catch (const ENoBulletinEleve &e) {
            // One creation only: a card still missing after it is an error.
            if (cree) {
                ShowError(e.Message());
                return;
            }
            QCoreApplication::processEvents();
            eleve->CreeBulletin();
            cree = true;
            continue;
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
        break;
    }
    const TModeleBulletin *modele = BulletinCourant ? BulletinCourant->GetModeleBulletin() : nullptr;
    if (BulletinCourant && (!modele || modele->TYPE_TOTAL != 14)) {
        if (!BasculeDemandee) {
            BasculeDemandee = true;
            if (TFrmMain *main = TFrmMain::Instance())
                QCoreApplication::postEvent(
                    main, new TWindowMessage(MSG_PERMUTER_BULLETINS, TWindowMessage::FromPointer(this)));
        }
        return;
    }
    if (!BulletinCourant) {
        Notebook1->setCurrentWidget(TabInfoVide);
        return;
    }
    Notebook1->setCurrentWidget(TabBulletinCompetenceAnnuel);
    BuildColumns();
    FillRows();
    PanInfo->show();
}

void TFrmBulletinEleveCompetence::BuildColumns()
{
    const QSignalBlocker bloqueListe(cmbPeriode);
    cmbPeriode->clear();
    if (!EleveCourant || !BulletinCourant)
        return;
    m_remplissage = true;
    TreePIA->clear();
    QStringList legendes{QString(), QStringLiteral("Professeur")};
    QList<int> largeurs{200, ModeDeliberation ? 0 : 150};
    QStringList sections{QStringLiteral("Discipline"), QStringLiteral("Professeur")};
    QList<int> largeursSections = largeurs;
    QList<int> periodesColonnes{-1, -1};
    TBulletinElevePeriodes *periodes = BulletinCourant->GetPeriodes();
    for (int p = 0; p < periodes->Count(); ++p) {
        TBulletinElevePeriode *periode = periodes->GetItem(p);
        for (const QString &l : {kEvGComp, kNEvComp, kRessComp}) {
            legendes << l;
            largeurs << 40;
            periodesColonnes << p;
        }
        sections << periode->GetLibelle();
        largeursSections << 120;
        cmbPeriode->addItem(periode->GetLibelle(), p);
    }
    legendes << QStringLiteral("A");
    largeurs << 0;
    periodesColonnes << periodes->Count() - 1;
    ColonneA = int(legendes.size()) - 1;

    TreePIA->setColumnCount(int(legendes.size()));
    auto *entete = new QTreeWidgetItem(legendes);
    for (int c = 0; c < legendes.size(); ++c) {
        entete->setData(c, kRolePeriodeComp, periodesColonnes[c]);
        entete->setTextAlignment(c, Qt::AlignCenter);
    }
    QFont gras = TreePIA->font();
    gras.setBold(true);
    entete->setFont(ColonneA, gras);
    TreePIA->setHeaderItem(entete);
    for (int c = 0; c < largeurs.size(); ++c)
        TreePIA->setColumnWidth(c, largeurs[c]);
    ShowAjournementColumn(TypeDecisionCourant() == DecisionAjournement && ModeDeliberation);

    auto *modele = static_cast<QStandardItemModel *>(headPIA->model());
    modele->setColumnCount(int(sections.size()));
    modele->setHorizontalHeaderLabels(sections);
    int total = 0;
    for (int s = 0; s < largeursSections.size(); ++s) {
        headPIA->resizeSection(s, largeursSections[s]);
        total += largeursSections[s];
    }
    headPIA->setFixedWidth(total);
    TreePIA->setMinimumWidth(total);
    m_remplissage = false;

    // The period shown.
    if (PeriodeChoisie < 0 && ModeProfesseur) {
        const int ouverte = Ecole ? NumPeriodeOuverteCompetences(*Ecole->GetModelesBulletins()) : 0;
        for (int p = 0; p < periodes->Count(); ++p)
            if (periodes->GetItem(p)->PERIODE_NUM == ouverte)
                PeriodeChoisie = p;
    } else if (PeriodeChoisie < 0) {
        QList<QPair<TDateTime, TDateTime>> dates;
        for (int p = 0; p < periodes->Count(); ++p)
            dates << qMakePair(periodes->GetItem(p)->GetDateDebut(), periodes->GetItem(p)->GetDateFin());
        PeriodeChoisie = IndexPeriodeDuJour(dates, Clock::Now());
    }
    if (PeriodeChoisie >= 0 && PeriodeChoisie < cmbPeriode->count())
        cmbPeriode->setCurrentIndex(PeriodeChoisie);
    else
        cmbPeriode->setCurrentIndex(-1);
    AppliqueRegleCommentaire();
}

void TFrmBulletinEleveCompetence::AppliqueRegleCommentaire()
{
    bool modifiable = true;
    if (ModeProfesseur) {
        const TBulletinElevePeriode *periode = PeriodeSelectionnee();
        const bool titulaire =
            EleveCourant && Professeur &&
            (EleveCourant->GetTitulaire() == Professeur || EleveCourant->GetCotitulaire() == Professeur);
        const int ouverte = Ecole ? NumPeriodeOuverteCompetences(*Ecole->GetModelesBulletins()) : 0;
        modifiable =
            periode && CommentaireTitulaireModifiable(true, titulaire, periode->PERIODE_NUM, ouverte);
    }
    memSynthese->setReadOnly(!modifiable);
    PanCadenas->setVisible(!modifiable);
}

void TFrmBulletinEleveCompetence::FillRows()
{
    m_remplissage = true;
    TreePIA->clear();
    TBulletinElevePeriodes *periodes = BulletinCourant ? BulletinCourant->GetPeriodes() : nullptr;
    TBulletinElevePeriode *premiere = periodes && periodes->Count() > 0 ? periodes->GetItem(0) : nullptr;
    if (premiere) {
        TBulletinEleveMatieres *lignes = premiere->GetMatieres();
        for (int i = 0; i < lignes->Count(); ++i) {
            TBulletinEleveMatiere *ligne = lignes->GetItem(i);
            auto *row = new QTreeWidgetItem(TreePIA);
            row->setFlags(row->flags() | Qt::ItemIsEditable);
            row->setText(0, ligne->GetLibelleMatiere());
            row->setData(0, kRoleLigneComp, QVariant::fromValue(static_cast<void *>(ligne)));
            QString profs;
            ligne->GetProfesseurs(profs);
            row->setText(1, profs);
            FillSubjectRow(ligne, row);
            if (ModeDeliberation && ColonneA >= 0) {
                row->setText(ColonneA, ligne->AJOURNE ? QStringLiteral("1") : QStringLiteral("0"));
                row->setIcon(ColonneA, imgAjour[ligne->AJOURNE ? 1 : 0]);
            }
        }
    }
    m_remplissage = false;
    const TBulletinElevePeriode *periode = PeriodeSelectionnee();
    memSynthese->setPlainText(periode ? periode->GetCommentaireTitulaire() : QString());
}

void TFrmBulletinEleveCompetence::FillSubjectRow(TBulletinEleveMatiere *ligne, QTreeWidgetItem *row)
{
    if (!ligne || !row || !EleveCourant || !BulletinCourant)
        return;
    const bool remplissage = m_remplissage;
    m_remplissage = true;
    for (int c = 1; c < TreePIA->columnCount(); ++c) {
        const QString legende = TreePIA->headerItem()->text(c);
        if (legende != kEvGComp && legende != kNEvComp && legende != kRessComp)
            continue;
        TBulletinElevePeriode *periode = PeriodeColonne(c);
        if (!periode)
            continue;
        const TCellulesCompetence cellules =
            CellulesCompetence(*EleveCourant, *BulletinCourant, *ligne, *periode);
        if (legende == kEvGComp) {
            row->setText(c, cellules.EvaluationGlobale);
            row->setIcon(c, imageITM.value(cellules.Icone));
        } else if (legende == kNEvComp) {
            row->setText(c, cellules.NombreEvaluations);
        } else {
            row->setText(c, cellules.Ressource);
        }
    }
    m_remplissage = remplissage;
}

TBulletinElevePeriode *TFrmBulletinEleveCompetence::PeriodeColonne(int column) const
{
    if (!BulletinCourant || column < 0 || column >= TreePIA->columnCount())
        return nullptr;
    const int index = TreePIA->headerItem()->data(column, kRolePeriodeComp).toInt();
    TBulletinElevePeriodes *periodes = BulletinCourant->GetPeriodes();
    return index >= 0 && index < periodes->Count() ? periodes->GetItem(index) : nullptr;
}

TBulletinElevePeriode *TFrmBulletinEleveCompetence::PeriodeSelectionnee() const
{
    if (!BulletinCourant)
        return nullptr;
    const int index = cmbPeriode->currentIndex();
    TBulletinElevePeriodes *periodes = BulletinCourant->GetPeriodes();
    return index >= 0 && index < periodes->Count() ? periodes->GetItem(index) : nullptr;
}

QTreeWidgetItem *TFrmBulletinEleveCompetence::LigneMatiere(int index) const
{
    return TreePIA->topLevelItem(index);
}

int TFrmBulletinEleveCompetence::ColonnePeriode(int periodeIndex, const QString &legende) const
{
    for (int c = 0; c < TreePIA->columnCount(); ++c)
        if (TreePIA->headerItem()->text(c) == legende &&
            TreePIA->headerItem()->data(c, kRolePeriodeComp).toInt() == periodeIndex)
            return c;
    return -1;
}

void TFrmBulletinEleveCompetence::TreePIAEdited(QTreeWidgetItem *row, int column, const QString &texte)
{
    if (!row || TreePIA->headerItem()->text(column) != kEvGComp)
        return;
    auto *ligne = static_cast<TBulletinEleveMatiere *>(row->data(0, kRoleLigneComp).value<void *>());
    TBulletinElevePeriode *periode = PeriodeColonne(column);
    if (ModeDeliberation || ModeProfesseur || !periode || !ligne || !ligne->GetMatiereClasse()) {
        // Nothing is recorded here: the cell shows the stored value again.
        FillSubjectRow(ligne, row);
        return;
    }
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    TBulletinEleveMatiere *cible = lignes->GetByMatiereClasse(ligne->GetMatiereClasse()->Matiere);
    // The original offered the icons only: anything but 1 to 4 or empty is refused.
    if (cible && !texte.trimmed().isEmpty() && IconeEvaluationGlobale(texte) == 0) {
        ShowError(kValeurEvGIncorrecteComp);
        cible = nullptr;
    }
    if (cible) {
        const QString avant = cible->COTE_3;
        try {
            cible->SetCote3(texte.trimmed());
            lignes->Add(cible);
            lignes->Save();
        } catch (const Exception &e) {
            cible->COTE_3 = avant;
            ShowError(e.Message());
        }
    }
    FillSubjectRow(ligne, row);
}

void TFrmBulletinEleveCompetence::TreePIAMouseUp(QTreeWidgetItem *row, int column)
{
    if (!ModeDeliberation || !row || column != ColonneA || row != TreePIA->currentItem())
        return;
    auto *ligne = static_cast<TBulletinEleveMatiere *>(row->data(0, kRoleLigneComp).value<void *>());
    TBulletinElevePeriodes *periodes = BulletinCourant ? BulletinCourant->GetPeriodes() : nullptr;
    if (!ligne || !periodes || periodes->Count() == 0)
        return;
    TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
    ligne->AJOURNE = !ligne->AJOURNE;
    try {
        lignes->Add(ligne);
        lignes->Save();
    } catch (const Exception &e) {
        ligne->AJOURNE = !ligne->AJOURNE;
        ShowError(e.Message());
    }
    const QSignalBlocker bloque(TreePIA);
    row->setText(ColonneA, ligne->AJOURNE ? QStringLiteral("1") : QStringLiteral("0"));
    row->setIcon(ColonneA, imgAjour[ligne->AJOURNE ? 1 : 0]);
}

void TFrmBulletinEleveCompetence::cmbPeriodeChange(int index)
{
    PeriodeChoisie = index;
    const TBulletinElevePeriode *periode = PeriodeSelectionnee();
    memSynthese->setPlainText(periode ? periode->GetCommentaireTitulaire() : QString());
    AppliqueRegleCommentaire();
}

void TFrmBulletinEleveCompetence::memSyntheseExit()
{
    // The rule is taken again: the period may have closed meanwhile.
    AppliqueRegleCommentaire();
    TBulletinElevePeriode *periode = PeriodeSelectionnee();
    if (memSynthese->isReadOnly() || !periode || !BulletinCourant)
        return;
    const QString texte = memSynthese->toPlainText();
    if (texte == periode->GetCommentaireTitulaire())
        return;
    const QString avant = periode->GetCommentaireTitulaire();
    TBulletinElevePeriodes *periodes = BulletinCourant->GetPeriodes();
    try {
        const QString coupe = periode->SetCommentaireTitulaire(texte);
        periodes->Add(periode);
        periodes->SaveAll();
        if (!coupe.isEmpty())
            memSynthese->setPlainText(periode->GetCommentaireTitulaire());
    } catch (const Exception &e) {
        periode->SetCommentaireTitulaire(avant);
        ShowError(e.Message());
    }
}

// ---------------------------------------------------------------- internships and header

int TFrmBulletinEleveCompetence::AnneeEleve() const
{
    return EleveCourant ? EleveCourant->AnneeScolaire : (Ecole ? Ecole->AnneeScolaire : 0);
}

bool TFrmBulletinEleveCompetence::AnneeCourante() const
{
    return AnneeEleve() == GlobalParams.ANNEE;
}

void TFrmBulletinEleveCompetence::ShowStage(TEleve *eleve)
{
    const TModeleBulletin *modele = BulletinCourant ? BulletinCourant->GetModeleBulletin() : nullptr;
    PanStage->setVisible(eleve && modele && IsBulletinModelSetAny(modele->Id));
    const int valeur = eleve ? eleve->GetEtude().STAGE_EFFECTUE : 0;
    CocheSansSignalComp(rbOui, valeur == 1);
    CocheSansSignalComp(rbNOn, valeur == 2);
}

void TFrmBulletinEleveCompetence::rbOuiClick()
{
    if (!EleveCourant)
        return;
    try {
        EleveCourant->SetStageEffectue(AnneeCourante(), 1);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    ShowStage(EleveCourant);
}

void TFrmBulletinEleveCompetence::rbNOnClick()
{
    if (!EleveCourant)
        return;
    try {
        EleveCourant->SetStageEffectue(AnneeCourante(),
                                       ValeurStageNon(EleveCourant->GetEtude().STAGE_EFFECTUE));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    ShowStage(EleveCourant);
}

void TFrmBulletinEleveCompetence::rbOuiKeyDown()
{
    if (!EleveCourant)
        return;
    try {
        EleveCourant->SetStageEffectue(AnneeCourante(), 0);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    ShowStage(EleveCourant);
}

void TFrmBulletinEleveCompetence::ShowEleveHeader(TEleve *eleve)
{
    if (!eleve)
        return;
    QImage photo;
    if (eleve->GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(photo));
    else
        ImagePhoto->clear();
    lblNom->setText(eleve->NOM.toUpper() + QLatin1Char(' ') + eleve->PRENOM);
    lblClasse->setText(eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE);
    lblAge->setText(TexteAgeEleve(eleve->GetAge(), eleve->GetEtude().NIVEAU, eleve->GetInfo().SEXE_TYPE,
                                  eleve->NAISSANCE_DATE));
}

// ---------------------------------------------------------------- session and pages

void TFrmBulletinEleveCompetence::ShowSession()
{
    if (Session == 1) {
        btnSession->setText(QStringLiteral("1re Session"));
        if (Ecole)
            dtSession->setDate(Ecole->GetDateFinAnnee().ToDate());
    } else {
        btnSession->setText(QStringLiteral("2e Session"));
        if (Ecole)
            dtSession->setDate(Ecole->GetDateSecondeSession().ToDate());
    }
    rbAjourne->setVisible(Session == 1);
    if (BulletinCourant && EleveCourant) {
        BuildDecisionsDynamiques(EleveCourant->CLASSE_CODE);
        ShowDecisionGenerale(EleveCourant);
    }
}

void TFrmBulletinEleveCompetence::btnSessionClick()
{
    Session = Session == 1 ? 2 : 1;
    ShowSession();
    ShowCertificats(EleveCourant);
}

void TFrmBulletinEleveCompetence::ChooseResultPage()
{
    TContextePageResultat c;
    c.Deliberation = ModeDeliberation;
    c.AnneeScolaire = Ecole ? Ecole->AnneeScolaire : 0;
    if (EleveCourant) {
        c.CodeClasse = EleveCourant->CLASSE_CODE;
        c.NiveauClasse =
            EleveCourant->Classe ? EleveCourant->Classe->Niveau : EleveCourant->GetEtude().NIVEAU;
        c.Article45 = EleveCourant->GetEtude().FlgArticle45;
    }
    switch (::ChooseResultPage(c)) {
    case TPageResultat::Dynamique:
        Notebook2->setCurrentWidget(TabResulatDynamique);
        break;
    case TPageResultat::General:
        Notebook2->setCurrentWidget(TabResulatGeneral);
        break;
    case TPageResultat::CommentaireTitulaire:
        Notebook2->setCurrentWidget(TabCommentaireTitulaire);
        break;
    }
}

void TFrmBulletinEleveCompetence::btnSyntheseClick()
{
    if (btnSynthese->isChecked())
        Notebook2->setCurrentWidget(TabCommentaireTitulaire);
    else
        ChooseResultPage();
}

void TFrmBulletinEleveCompetence::btnCertificatClick()
{
    if (btnCertificat->isChecked()) {
        Notebook2->setCurrentWidget(TabCertificat);
        return;
    }
    ChooseResultPage();
    if (EleveCourant)
        BuildDecisionsDynamiques(EleveCourant->CLASSE_CODE);
}

// ---------------------------------------------------------------- fixed decisions

QList<QRadioButton *> TFrmBulletinEleveCompetence::BoutonsFixes() const
{
    return {rbAoa, rbAob, rbAoc, rbAjourne, rbC3D, rbEpreuve, rbRapportCompetence};
}

void TFrmBulletinEleveCompetence::ShowDecisionGenerale(TEleve *eleve)
{
    if (!eleve)
        return;
    const tEtudeEleve etude = eleve->GetEtude();
    m_typeDecision = etude.TYPE_RESULTAT;
    const int fixe = CodeBoutonFixe(etude.TYPE_RESULTAT);
    for (QRadioButton *b : BoutonsFixes())
        CocheSansSignalComp(b, fixe != 0 && b->property("tag").toInt() == fixe);

    TContexteDecisionGenerale c;
    c.Niveau = etude.NIVEAU;
    const TModeleBulletin *modele = BulletinCourant ? BulletinCourant->GetModeleBulletin() : nullptr;
    c.Bulletin = BulletinCourant != nullptr;
    c.Modele = modele ? modele->Id : 0;
    c.AnneeScolaire = eleve->AnneeScolaire;
    c.CodeClasse = eleve->CLASSE_CODE;
    c.NiveauClasse = eleve->Classe ? eleve->Classe->Niveau : etude.NIVEAU;
    c.TypeEnseignement = eleve->Classe ? eleve->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
    if (Ecole && c.Niveau == 6)
        if (TClassesBulletins *definitions = Ecole->GetClassesBulletins())
            c.Modele322 = definitions->UsesModele322(eleve->CLASSE_CODE, eleve->GRILLE_CODE);
    c.Session = Session;
    const TBoutonsDecisionGenerale b = BoutonsDecisionGenerale(c);
    rbAoa->setVisible(b.Aoa);
    rbAob->setVisible(b.Aob);
    rbAoc->setVisible(b.Aoc);
    rbAjourne->setVisible(b.Ajourne);
    rbC3D->setVisible(b.C3D);
    rbEpreuve->setVisible(b.Epreuve);
    rbRapportCompetence->setVisible(b.RapportCompetence);
    rbAob->setEnabled(b.AobActif);

    CheckDecisionDynamique(etude.TYPE_RESULTAT);

    ccbRestriction->setText(etude.RESTRICTIONS);
    ccbRestriction->setToolTip(etude.RESTRICTIONS);
    const TPanneauxAOB p = PanneauxAOB(rbAob->isChecked(), eleve->AnneeScolaire);
    ccbRestriction->setVisible(p.RestrictionConseil);
    edConseil->setVisible(p.RestrictionConseil);
    PanAOB->setVisible(p.PanneauAOB);
    ChargeRestrictions(etude, Restrictions, Orientations);
    AfficheMemosDecision();
    edConseil->setText(etude.CONSEIL);
    {
        const QSignalBlocker bloque(cbSousReserve);
        cbSousReserve->setChecked(etude.FLG_SOUS_RESERVE != 0);
    }
    ShowAjournementColumn(rbAjourne->isChecked());
}

void TFrmBulletinEleveCompetence::AfficheMemosDecision()
{
    memAOB->clear();
    memAOBDecision1erDegre->clear();
    memAReO->clear();
    if (!EleveCourant)
        return;
    const tEtudeEleve etude = EleveCourant->GetEtude();
    const QString restrictions = TexteMemoComp(RestrictionsText(etude, true));
    if (!PanAOB->isHidden())
        memAOB->setPlainText(restrictions);
    if (!PanAOBDecision1erDegre->isHidden())
        memAOBDecision1erDegre->setPlainText(restrictions);
    if (!PanAReO->isHidden())
        memAReO->setPlainText(TexteMemoComp(OrientationsText(etude, true)));
}

void TFrmBulletinEleveCompetence::ShowAjournementColumn(bool shown)
{
    if (ColonneA >= 0 && ColonneA < TreePIA->columnCount())
        TreePIA->setColumnWidth(ColonneA, shown ? 40 : 0);
}

void TFrmBulletinEleveCompetence::FixedDecisionMouseDown(QRadioButton *bouton)
{
    if (!bouton || !EleveCourant)
        return;
    const int type = bouton->property("tag").toInt();
    if (type == DecisionAOA)
        ccbRestriction->clear();
    if (type == DecisionAOB) {
        // A cancelled choice leaves the stored decision ticked.
        if (!ChoisirRestrictions())
            ShowDecisionGenerale(EleveCourant);
        return;
    }
    SaveDecision(type);
}

// ---------------------------------------------------------------- dynamic decisions

QList<QRadioButton *> TFrmBulletinEleveCompetence::DecisionsDynamiquesAffichees() const
{
    return sbDecision->widget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

void TFrmBulletinEleveCompetence::BuildDecisionsDynamiques(const QString &codeClasse)
{
    lnkInformation->hide();
    {
        const QSignalBlocker bloque(cmbAttestation);
        cmbAttestation->clear();
    }
    QWidget *contenu = sbDecision->widget();
    for (QWidget *w : contenu->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete w;
    if (!EleveCourant || !Ecole)
        return;
    try {
        TContexteDecisionsDynamiques c;
        const tEtudeEleve etude = EleveCourant->GetEtude();
        c.CodeClasse = codeClasse;
        c.NiveauClasse = EleveCourant->Classe ? EleveCourant->Classe->Niveau : etude.NIVEAU;
        c.TypeEnseignement =
            EleveCourant->Classe ? EleveCourant->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
        c.SourceDonnees = GlobalParams.SRCINFELEV;
        c.Annee = GlobalParams.ANNEE;
        c.AnneeScolaire = Ecole->AnneeScolaire;
        c.Session = Session;
        const TDiplome *ceb = EleveCourant->FindDiplome(CertificatCEB);
        c.ResultatCEB = ceb ? ceb->TYPE_RESULTAT : -1;
        c.Naissance = EleveCourant->NAISSANCE_DATE;
        TAttestations *attestations = Ecole->GetAttestations();
        const TDecisionsDynamiques d = DecisionsDynamiques(c, *attestations);
        if (d.DemandeCEB) {
            auto *l = NommeComp(new QLabel(kInvitationCEB, contenu), "lblInvitationCEB");
            l->move(10, 10);
            l->adjustSize();
            auto *image = NommeComp(new QLabel(contenu), "imgInvitationCEB");
            image->setGeometry(327, 10, 15, 15);
            image->setPixmap(imageITM[5].scaled(15, 15));
            l->show();
            image->show();
            contenu->resize(l->width() + 20, 40);
            return;
        }
        int rang = 0;
        int droite = 0;
        for (int type : d.Liste()) {
            auto *b = new QRadioButton(LibelleDecision(type), contenu);
            b->setObjectName(QStringLiteral("rbDecision%1").arg(type));
            ConfigureBoutonDecisionComp(b, type);
            b->resize(kLargeurDecisionDynamique, b->sizeHint().height());
            const TPlaceDecision place = PlaceDecisionDynamique(rang, b->height());
            b->move(place.Gauche, place.Haut);
            b->setEnabled(DecisionDynamiqueActive(*attestations, codeClasse, type, Session));
            b->installEventFilter(this);
            connect(b, &QRadioButton::clicked, this, [this, b] { DecisionDynamiqueMouseDown(b); });
            b->show();
            droite = std::max(droite, place.Gauche + kLargeurDecisionDynamique);
            ++rang;
        }
        contenu->resize(std::max(droite, 10), 4 * 28 + 10);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmBulletinEleveCompetence::DecisionDynamiqueMouseDown(QRadioButton *bouton)
{
    if (!bouton || !EleveCourant)
        return;
    const int type = bouton->property("tag").toInt();
    FillAttestations(type);
    if (type == DecisionAOB)
        ChoisirRestrictions();
    if (type == DecisionAReO)
        ChoisirOrientations();
    if (SelectionAnnexeAutomatique(cmbAttestation->count())) {
        const QSignalBlocker bloque(cmbAttestation);
        cmbAttestation->setCurrentIndex(0);
    }
    cmbAttestationChange();
    SaveDecision(type);
}

void TFrmBulletinEleveCompetence::CheckDecisionDynamique(int type)
{
    for (QRadioButton *b : DecisionsDynamiquesAffichees())
        CocheSansSignalComp(b, type != 0 && b->property("tag").toInt() == type);
    FillAttestations(type);
    SelectAttestation();
    CheckFormesSections();
}

void TFrmBulletinEleveCompetence::FillAttestations(int type)
{
    lnkInformation->hide();
    CoolHint->hide();
    m_remplissage = true;
    for (int i = 0; i < ccbFormeSection->count(); ++i)
        ccbFormeSection->item(i)->setCheckState(Qt::Unchecked);
    m_remplissage = false;
    ccbFormeSection->hide();
    lblFormeSection->hide();
    {
        const QSignalBlocker bloque(cmbAttestation);
        cmbAttestation->clear();
    }
    const TEtatAttestation etat = EtatAttestationDecision(type);
    cmbAttestation->setVisible(etat.Combo);
    lblAttestation->setVisible(etat.Combo);
    PanAOBDecision1erDegre->setVisible(etat.Restrictions);
    PanAReO->setVisible(etat.Orientations);
    if (!etat.Combo || !EleveCourant || !Ecole)
        return;
    TContexteDecisionsDynamiques c;
    const tEtudeEleve etude = EleveCourant->GetEtude();
    c.CodeClasse = EleveCourant->CLASSE_CODE;
    c.NiveauClasse = EleveCourant->Classe ? EleveCourant->Classe->Niveau : etude.NIVEAU;
    c.TypeEnseignement =
        EleveCourant->Classe ? EleveCourant->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
    c.SourceDonnees = GlobalParams.SRCINFELEV;
    c.Annee = GlobalParams.ANNEE;
    c.AnneeScolaire = Ecole->AnneeScolaire;
    c.Session = Session;
    const TDiplome *ceb = EleveCourant->FindDiplome(CertificatCEB);
    c.ResultatCEB = ceb ? ceb->TYPE_RESULTAT : -1;
    c.Naissance = EleveCourant->NAISSANCE_DATE;
    {
        const QSignalBlocker bloque(cmbAttestation);
        for (const auto &[texte, attestation] : AttestationsCompetence(c, *Ecole->GetAttestations(), type))
            cmbAttestation->addItem(texte, QVariant::fromValue(static_cast<void *>(attestation)));
        cmbAttestation->setCurrentIndex(-1);
    }
    cmbAttestationChange();
}

void TFrmBulletinEleveCompetence::SelectAttestation()
{
    if (!EleveCourant || !Ecole)
        return;
    const int id = EleveCourant->GetEtude().ATTESTATION_ID;
    const TAttestation *stockee = id > 0 ? Ecole->GetAttestations()->FindById(id) : nullptr;
    if (!stockee)
        return;
    for (int i = 0; i < cmbAttestation->count(); ++i)
        if (cmbAttestation->itemData(i).value<void *>() == stockee) {
            const QSignalBlocker bloque(cmbAttestation);
            cmbAttestation->setCurrentIndex(i);
            cmbAttestationChange();
            return;
        }
}

const TAttestation *TFrmBulletinEleveCompetence::AttestationChoisie() const
{
    if (cmbAttestation->currentIndex() < 0)
        return nullptr;
    return static_cast<const TAttestation *>(cmbAttestation->currentData().value<void *>());
}

void TFrmBulletinEleveCompetence::cmbAttestationChange()
{
    const TAttestation *a = AttestationChoisie();
    if (!a)
        return;
    lnkInformation->setVisible(InformationAttestation(a));
    FillFormesSections();
    ccbFormeSection->setVisible(FormesSectionsAttestation(a));
    lblFormeSection->setVisible(FormesSectionsAttestation(a));
}

void TFrmBulletinEleveCompetence::cmbAttestationClick()
{
    cmbAttestationChange();
    SaveDecision(m_typeDecision);
}

void TFrmBulletinEleveCompetence::FillFormesSections()
{
    m_remplissage = true;
    ccbFormeSection->clear();
    for (int k = 1; k <= NombreFormesSections; ++k) {
        auto *item = new QListWidgetItem(NomFormeSection(k), ccbFormeSection);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    ccbFormeSection->setToolTip(QStringLiteral("Toutes les formes et sections"));
    m_remplissage = false;
}

void TFrmBulletinEleveCompetence::CheckFormesSections()
{
    if (!EleveCourant)
        return;
    const QList<bool> coches = CochesFormesSections(EleveCourant->GetEtude().FORME_SECTION_AUTORISE);
    m_remplissage = true;
    for (int i = 0; i < ccbFormeSection->count(); ++i)
        ccbFormeSection->item(i)->setCheckState(coches.value(i) ? Qt::Checked : Qt::Unchecked);
    m_remplissage = false;
}

void TFrmBulletinEleveCompetence::ciAfficheComplementClick()
{
    const TAttestation *a = AttestationChoisie();
    if (!a || a->REMARQUES.trimmed().isEmpty())
        return;
    memHint->setPlainText(a->REMARQUES);
    const QPoint p = cmbAttestation->mapTo(this, QPoint(0, 0));
    CoolHint->move(PositionInformationAttestation(p, CoolHint->width(), CoolHint->height()));
    CoolHint->raise();
    CoolHint->setVisible(CoolHint->isHidden());
}

// ---------------------------------------------------------------- saving

bool TFrmBulletinEleveCompetence::SaveDecision(int type)
{
    if (!EleveCourant)
        return false;
    const TPanneauxAOB p = PanneauxAOB(type == DecisionAOB, EleveCourant->AnneeScolaire);
    ccbRestriction->setVisible(p.RestrictionConseil);
    edConseil->setVisible(p.RestrictionConseil);
    PanAOB->setVisible(p.PanneauAOB);
    ShowAjournementColumn(type == DecisionAjournement);

    TDecisionDemandee demande;
    demande.Code = type;
    demande.Session = Session == 2 ? 2 : 1;
    for (int i = 0; i < 5; ++i) {
        demande.Restrictions[i] = Restrictions[i];
        demande.Orientations[i] = Orientations[i];
    }
    QList<bool> coches;
    for (int i = 0; i < ccbFormeSection->count(); ++i)
        coches << (ccbFormeSection->item(i)->checkState() == Qt::Checked);
    demande.FormesSections = OctetFormesSections(coches);
    if (const TAttestation *a = AttestationChoisie())
        demande.AttestationId = a->Id;
    demande.AnneeCourante = AnneeCourante();
    demande.Conseil = edConseil->text();
    demande.Restriction = ccbRestriction->text();
    bool stocke = false;
    try {
        stocke = EnregistreDecision(*EleveCourant, demande, AskConfirmation, [](TEleve &eleve) {
            TWindowMessage m(MSG_RAFRAICHIR_ELEVE, eleve.ELEVE_ID);
            SendToAllWindows(m);
        });
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    if (!stocke) {
        // The panels show what is stored.
        ShowDecisionGenerale(EleveCourant);
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        Restrictions[i] = demande.Restrictions[i];
        Orientations[i] = demande.Orientations[i];
    }
    m_typeDecision = type;
    // The sibling page's buttons follow the stored type.
    const int fixe = CodeBoutonFixe(type);
    for (QRadioButton *b : BoutonsFixes())
        CocheSansSignalComp(b, fixe != 0 && b->property("tag").toInt() == fixe);
    for (QRadioButton *b : DecisionsDynamiquesAffichees())
        CocheSansSignalComp(b, b->property("tag").toInt() == type);
    if (!SousReserveCompetencePermise(type) && cbSousReserve->isChecked()) {
        const QSignalBlocker bloque(cbSousReserve);
        cbSousReserve->setChecked(false);
    }
    AfficheMemosDecision();
    return true;
}

bool TFrmBulletinEleveCompetence::ChoisirRestrictions()
{
    if (!EleveCourant)
        return false;
    memAReO->clear();
    if (!TFrmChoixRestriction::Choisit(Restrictions, EleveCourant->GetNomPrenom(), this))
        return false;
    return SaveDecision(DecisionAOB);
}

bool TFrmBulletinEleveCompetence::ChoisirOrientations()
{
    if (!EleveCourant)
        return false;
    memAOBDecision1erDegre->clear();
    if (!TFrmChoixOrientation::Choisit(Orientations, EleveCourant->GetNomPrenom(), this))
        return false;
    return SaveDecision(DecisionAReO);
}

void TFrmBulletinEleveCompetence::cbSousReserveClick()
{
    int coche = 0;
    for (QRadioButton *b : {rbAoa, rbAob, rbAoc})
        if (b->isChecked())
            coche = b->property("tag").toInt();
    for (QRadioButton *b : DecisionsDynamiquesAffichees())
        if (b->isChecked() && SousReserveCompetencePermise(b->property("tag").toInt()))
            coche = b->property("tag").toInt();
    if (!EleveCourant || !SousReserveCompetencePermise(coche)) {
        const QSignalBlocker bloque(cbSousReserve);
        cbSousReserve->setChecked(false);
        return;
    }
    try {
        EleveCourant->SetSousReserve(AnneeCourante(), cbSousReserve->isChecked());
    } catch (const Exception &e) {
        ShowError(e.Message());
        const QSignalBlocker bloque(cbSousReserve);
        cbSousReserve->setChecked(EleveCourant->GetEtude().FLG_SOUS_RESERVE != 0);
    }
}

void TFrmBulletinEleveCompetence::EffaceControlesDecision()
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             ccbRestriction, edConseil, PanAOB, lnkInformation, CoolHint, ccbFormeSection, lblFormeSection,
             cmbAttestation, lblAttestation, PanAOBDecision1erDegre, PanAReO})
        w->hide();
    m_remplissage = true;
    for (int i = 0; i < ccbFormeSection->count(); ++i)
        ccbFormeSection->item(i)->setCheckState(Qt::Unchecked);
    m_remplissage = false;
    const QSignalBlocker bloque(cmbAttestation);
    cmbAttestation->clear();
}

void TFrmBulletinEleveCompetence::rbAoaKeyDown(QRadioButton *bouton)
{
    if (!EleveCourant || !AskWarning(kQuestionEffaceDecision))
        return;
    try {
        EleveCourant->ClearResultat(AnneeCourante());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (bouton)
        CocheSansSignalComp(bouton, false);
    for (QRadioButton *b : BoutonsFixes() + DecisionsDynamiquesAffichees())
        CocheSansSignalComp(b, false);
    for (TRestriction &r : Restrictions)
        r = TRestriction{};
    for (TRestriction &o : Orientations)
        o = TRestriction{};
    m_typeDecision = 0;
    EffaceControlesDecision();
    ShowAjournementColumn(false);
    TWindowMessage m(MSG_RAFRAICHIR_ELEVE, EleveCourant->ELEVE_ID);
    SendToAllWindows(m);
}

// ---------------------------------------------------------------- certificates

void TFrmBulletinEleveCompetence::ShowCertificats(TEleve *eleve)
{
    QWidget *contenu = sbCertificat->widget();
    for (QWidget *w : contenu->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete w;
    contenu->resize(460, 10);
    if (!eleve || !Ecole)
        return;
    try {
        ConstruitLignesCertificats(
            contenu, LignesCertificatsCompetence(ContexteCertificatsCompetence(*Ecole, *eleve, Session)),
            [this](QRadioButton *radio) { CertificatMouseDown(radio); });
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmBulletinEleveCompetence::CertificatMouseDown(QAbstractButton *bouton)
{
    if (!bouton || !EleveCourant || !bouton->parentWidget())
        return;
    const int type = bouton->parentWidget()->property("tag").toInt();
    const int resultat = bouton->property("tag").toInt();
    try {
        SetResultatCertificat(*EleveCourant, type, Session == 1 ? 1 : 2, resultat);
    } catch (const Exception &e) {
        ShowError(e.Message());
        ShowCertificats(EleveCourant);
    }
}

// ---------------------------------------------------------------- printing

void TFrmBulletinEleveCompetence::DemandeImpression()
{
    // Teachers print from their workspace.
    if (ModeProfesseur)
        return;
    TPrintOfferMessage offre;
    offre.ChooseStudents = true;
    offre.ChooseClasses = true;
    offre.ChoosePeriod = false;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = false;
    offre.SelectedId = EleveCourant ? EleveCourant->ELEVE_ID : 0;
    offre.Reports = ImpressionBulletinCompetence::NomsRapports(ModeProfesseur, ModeDeliberation, Session);
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmBulletinEleveCompetence::ImpressionChoisie(const TPrintChoiceMessage &choix)
{
    if (ModeProfesseur || !Ecole)
        return;
    if (ModeDeliberation) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            TFrmBulletinEleve documents;
            documents.InitBulletin(Ecole, true, Session, nullptr, -1, EleveCourant, false);
            documents.PrintAnnexes(choix, choix.ReportIndex);
        } catch (const Exception &e) {
            QApplication::restoreOverrideCursor();
            ShowError(e.Message());
            return;
        }
        QApplication::restoreOverrideCursor();
        return;
    }
    QList<TEleve *> eleves;
    for (const QStringList *ids : {&choix.Students, &choix.ClassStudents})
        for (const QString &id : *ids)
            if (TEleve *e = Ecole->GetEleveById(id.toInt()); e && !eleves.contains(e))
                eleves << e;
    PrintBulletins(this, Ecole, eleves, choix.ReportIndex + 1, EleveCourant);
}

// ---------------------------------------------------------------- events

bool TFrmBulletinEleveCompetence::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == memSynthese) {
        memSyntheseExit();
    } else if (event->type() == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(event);
        if (touche->key() == Qt::Key_Delete) {
            if (watched == rbOui || watched == rbNOn) {
                rbOuiKeyDown();
                return true;
            }
            if (auto *b = qobject_cast<QRadioButton *>(watched)) {
                rbAoaKeyDown(b);
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyRelease && watched == cmbAttestation) {
        const int cle = static_cast<QKeyEvent *>(event)->key();
        if (cle == Qt::Key_Up || cle == Qt::Key_Down) {
            cmbAttestationChange();
            SaveDecision(m_typeDecision);
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (watched == memAOB->viewport() || watched == memAOBDecision1erDegre->viewport()) {
            ChoisirRestrictions();
            return true;
        }
        if (watched == memAReO->viewport()) {
            ChoisirOrientations();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmBulletinEleveCompetence::closeEvent(QCloseEvent *event)
{
    if (memSynthese->hasFocus())
        memSyntheseExit();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- main window

bool BulletinCompetenceActif(const TFrmMain &main)
{
    return main.Ecole() && main.Ecole()->AnneeScolaire >= 2018 && GlobalParams.OLDBULPROF == 4;
}

TFrmBulletinEleveCompetence *OuvreBulletinCompetence(TFrmMain &main, TProfesseur *professeur,
                                                     bool deliberation)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinEleveCompetence(parent); },
                             deliberation ? 2 : 1)) {
        // Already docked with that tag: initialised again with the new mode.
        auto *f = qobject_cast<TFrmBulletinEleveCompetence *>(main.DockedForm());
        if (!f)
            return nullptr;
        f->Init(main.Ecole(), professeur, deliberation);
        main.ReplaySelection();
        return f;
    }
    auto *f = qobject_cast<TFrmBulletinEleveCompetence *>(main.DockedForm());
    if (!f)
        return nullptr;
    f->show();
    f->Init(main.Ecole(), professeur, deliberation);
    main.ReplaySelection();
    return f;
}

namespace {

void OuvreBulletinOrdinaireComp(TFrmMain &main, bool deliberation)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinEleve(parent); },
                             deliberation ? 2 : 1))
        return;
    auto *form = qobject_cast<TFrmBulletinEleve *>(main.DockedForm());
    if (!form)
        return;
    form->show();
    form->InitBulletin(main.Ecole(), deliberation, 0, nullptr, -1, nullptr, false);
    main.ReplaySelection();
}

TProfesseur *ProfesseurConnecteComp(TFrmMain &main)
{
    if (!main.Ecole() || main.ProfesseurId() <= 0)
        return nullptr;
    return main.Ecole()->GetProfesseurs()->FindById(main.ProfesseurId());
}

void PermuteBulletinsComp(TFrmMain &main, TWindowMessage &m)
{
    // The sender is the docked window; anything else is a stale request.
    QWidget *docke = main.DockedForm();
    if (!docke || TWindowMessage::FromPointer(docke) != m.WParam)
        return;
    if (auto *ordinaire = qobject_cast<TFrmBulletinEleve *>(docke)) {
        const bool deliberation = ordinaire->ModeDeliberation;
        OuvreBulletinCompetence(main, nullptr, deliberation);
    } else if (auto *competence = qobject_cast<TFrmBulletinEleveCompetence *>(docke)) {
        const bool deliberation = competence->ModeDeliberation;
        OuvreBulletinOrdinaireComp(main, deliberation);
    }
}

} // namespace

void RegisterBulletinEleveCompetenceCommands()
{
    const int module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    // "Bulletin Scolaire" opens the competence card when it is in use, else
    // the ordinary window as before.
    UnregisterModuleCommand(QStringLiteral("btnBulletinEleve"));
    TModuleCommand bulletin;
    bulletin.Module = module;
    bulletin.ObjectName = QStringLiteral("btnBulletinEleve");
    bulletin.Caption = QStringLiteral("Bulletin Scolaire");
    bulletin.Action = [](TFrmMain &main) {
        if (BulletinCompetenceActif(main))
            OuvreBulletinCompetence(main, nullptr, false);
        else
            OuvreBulletinOrdinaireComp(main, false);
    };
    RegisterModuleCommand(std::move(bulletin));

    TModuleCommand resultats;
    resultats.Module = module;
    resultats.ObjectName = QStringLiteral("btnResultatsDeliberation");
    resultats.Caption = QStringLiteral("Résultats de délibérations");
    resultats.Action = [](TFrmMain &main) {
        if (BulletinCompetenceActif(main) && !qobject_cast<TFrmBulletinEleve *>(main.DockedForm()))
            OuvreBulletinCompetence(main, nullptr, true);
    };
    resultats.Visible = [](const TFrmMain &main) { return BulletinCompetenceActif(main); };
    RegisterModuleCommand(std::move(resultats));

    TModuleCommand recherche;
    recherche.Module = kModuleProfesseur;
    recherche.ObjectName = QStringLiteral("btnRechercheCotesManquantesCompetence");
    recherche.Caption = QStringLiteral("Recherche des cotes manquantes");
    recherche.Action = [](TFrmMain &main) {
        OuvreBulletinCompetence(main, ProfesseurConnecteComp(main), false);
    };
    recherche.Visible = [](const TFrmMain &) { return GlobalParams.OLDBULPROF == 4; };
    RegisterModuleCommand(std::move(recherche));

    RegisterMainWindowHandler(MSG_PERMUTER_BULLETINS, PermuteBulletinsComp);
}

void UnregisterBulletinEleveCompetenceCommands()
{
    UnregisterModuleCommand(QStringLiteral("btnResultatsDeliberation"));
    UnregisterModuleCommand(QStringLiteral("btnRechercheCotesManquantesCompetence"));
    RegisterMainWindowHandler(MSG_PERMUTER_BULLETINS, nullptr);
}
