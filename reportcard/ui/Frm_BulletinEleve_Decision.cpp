// The year-end decision panels of the report-card window: the fixed row,
// the attestation panel with its run-time buttons, and what completes a
// decision (annex, forms-sections, restrictions, orientations, reserve).

#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/BulletinModelFamilies.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/QuioCombos.h"
#include "internships/Class_Attestations.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/TypesDecision.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ColonnesBulletin.h"
#include "reportcard/DecisionsFinAnnee.h"
#include "reportcard/PanneauDecision.h"
#include "reportcard/ui/Frm_ChoixOrientation.h"
#include "reportcard/ui/Frm_ChoixRestriction.h"
#include "reportcard/ui/GrilleBulletin.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// Delete on a decision button, a click in a read-only memo, a resized panel.
class TFiltreDecisionBulletin : public QObject
{
public:
    // One filter class serves three uses; an empty callback switches its reaction off. The parent
    // owns the filter, so it lives as long as the window that installs it.
    TFiltreDecisionBulletin(QObject *parent, std::function<void(QObject *)> supprime,
                            std::function<void(QObject *)> clic,
                            std::function<void()> redimensionne = nullptr)
        : QObject(parent), m_supprime(std::move(supprime)), m_clic(std::move(clic)),
          m_redimensionne(std::move(redimensionne))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_supprime &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            m_supprime(watched);
            // Delete is consumed here and the button never sees it. Mouse presses and resizes
            // below are only observed and go on to the widget.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && m_clic)
            m_clic(watched);
        if (event->type() == QEvent::Resize && m_redimensionne)
            m_redimensionne();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject *)> m_supprime;
    std::function<void(QObject *)> m_clic;
    std::function<void()> m_redimensionne;
};

// Builds a button of the fixed row. Its decision code travels in the "tag" property, which the
// click handlers and CocheDecisionFixe read back.
QRadioButton *BoutonFixeDecision(QWidget *parent, const char *nom, const QString &texte, int code)
{
    auto *b = new QRadioButton(texte, parent);
    b->setObjectName(QString::fromLatin1(nom));
    // Qt refuses to uncheck the checked button of an auto-exclusive group. The row must be able to
    // show no decision at all, so exclusivity is kept by hand in CocheDecisionFixe.
    b->setAutoExclusive(false);
    b->setProperty("tag", code);
    return b;
}

QPlainTextEdit *MemoDecision(QWidget *parent, const char *nom)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(nom));
    m->setReadOnly(true);
    m->setMaximumHeight(70);
    return m;
}

QWidget *PanneauDecisionBulletin(QWidget *parent, const char *nom)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(nom));
    return p;
}

// A refused or failed write has shown its message: the panels show the
// stored decision again and the handler stops there.
bool EcritureDecision(TFrmBulletinEleve &f, const std::function<void()> &ecrit)
{
    // Runs the write and reports whether it went through. Only Exception is caught; another type
    // passes to the caller. On false the panels already show the stored decision, so a caller must
    // return without touching them further.
    try {
        ecrit();
        return true;
    } catch (const Exception &) {
        f.ShowDecision(f.EleveCourant);
        return false;
    }
}

// Unchecks with signals blocked, so that nothing connected to the button takes the change for a
// user's action.
void DecocheBouton(QRadioButton *b)
{
    const QSignalBlocker bloque(b);
    b->setChecked(false);
}

} // namespace

// ---------------------------------------------------------------- controls

void TFrmBulletinEleve::CreePanneauxDecision()
{
    auto *filtre = new TFiltreDecisionBulletin(
        this,
        [this](QObject *o) {
            if (auto *b = qobject_cast<QRadioButton *>(o))
                rbAoaKeyDown(b);
        },
        nullptr);
    // Kept because BuildDecisionButtons installs the same filter on each button it creates later.
    m_toucheDecision = filtre;

    // The fixed row, above the AOB inputs of PanResultat.
    auto *colonne = qobject_cast<QVBoxLayout *>(PanResultat->layout());
    m_ligneFixe = PanneauDecisionBulletin(PanResultat, "PanBoutonsDecision");
    // rbAjourne already sits in the panel's layout. It is taken out and given the same settings as
    // the new buttons, so that the loops over the fixed row can treat it like them.
    colonne->removeWidget(rbAjourne);
    rbAjourne->setParent(m_ligneFixe);
    rbAjourne->setAutoExclusive(false);
    rbAjourne->setProperty("tag", DecisionAjournement);
    rbAoa = BoutonFixeDecision(m_ligneFixe, "rbAoa", QStringLiteral("AOA"), DecisionAOA);
    rbAob = BoutonFixeDecision(m_ligneFixe, "rbAob", QStringLiteral("AOB"), DecisionAOB);
    rbAoc = BoutonFixeDecision(m_ligneFixe, "rbAoc", QStringLiteral("AOC"), DecisionAOC);
    rbC3D = BoutonFixeDecision(m_ligneFixe, "rbC3D", QStringLiteral("C3D"), DecisionC3D);
    rbEpreuve = BoutonFixeDecision(m_ligneFixe, "rbEpreuve", QStringLiteral("Epreuve"), DecisionEpreuve);
    rbRapportCompetence = BoutonFixeDecision(m_ligneFixe, "rbRapportCompetence",
                                             QStringLiteral("Rapport Comp."), DecisionRapportCompetence);
    lbl1Degre = new QLabel(QStringLiteral("1er degré"), m_ligneFixe);
    lbl1Degre->setObjectName(QStringLiteral("lbl1Degre"));
    rbAdmis2 = BoutonFixeDecision(m_ligneFixe, "rbAdmis2", QStringLiteral("Admis en 2e"), 5);
    rbOrient1C = BoutonFixeDecision(m_ligneFixe, "rbOrient1C", QStringLiteral("O° 1re Compl."), 6);
    rbOrient2C = BoutonFixeDecision(m_ligneFixe, "rbOrient2C", QStringLiteral("O° 2e Compl."), 7);
    rbAoa->setGeometry(2, 2, 58, 20);
    rbAob->setGeometry(62, 2, 58, 20);
    rbAoc->setGeometry(122, 2, 58, 20);
    rbAjourne->setGeometry(182, 2, 100, 20);
    // Same place as rbAob on purpose: ShowDecision chooses which buttons are visible and swaps the
    // C3D and AOA positions when needed.
    rbC3D->setGeometry(62, 2, 58, 20);
    rbEpreuve->setGeometry(2, 24, 90, 20);
    rbRapportCompetence->setGeometry(92, 24, 120, 20);
    lbl1Degre->setGeometry(2, 48, 58, 20);
    rbAdmis2->setGeometry(62, 48, 110, 20);
    rbOrient1C->setGeometry(62, 70, 110, 20);
    rbOrient2C->setGeometry(172, 70, 110, 20);
    m_ligneFixe->setFixedHeight(48);
    for (QRadioButton *b : {rbAoa, rbAob, rbAoc, rbAjourne, rbC3D, rbEpreuve, rbRapportCompetence, rbAdmis2,
                            rbOrient1C, rbOrient2C}) {
        b->installEventFilter(filtre);
        // clicked comes from the user and not from setChecked, so showing a stored decision does
        // not store it again.
        connect(b, &QRadioButton::clicked, this, [this, b] { FixedDecisionMouseDown(b); });
    }
    for (QWidget *w : std::initializer_list<QWidget *>{rbC3D, rbEpreuve, rbRapportCompetence, lbl1Degre,
                                                       rbAdmis2, rbOrient1C, rbOrient2C})
        w->hide();
    colonne->insertWidget(0, m_ligneFixe);
    cbSousReserve = new QCheckBox(QStringLiteral("décision sous réserve"), PanResultat);
    cbSousReserve->setObjectName(QStringLiteral("cbSousReserve"));
    colonne->insertWidget(1, cbSousReserve);
    connect(cbSousReserve, &QCheckBox::clicked, this, &TFrmBulletinEleve::cbSousReserveClick);

    FillFormesSections(ccbRestriction);
    connect(ccbRestriction, &TCheckedComboBox::CheckedChanged, this,
            &TFrmBulletinEleve::ccbRestrictionCheckItem);
    // editingFinished fires on Enter and on loss of focus, not on each typed character, which
    // limits the writes to completed text.
    connect(edConseil, &QLineEdit::editingFinished, this, &TFrmBulletinEleve::edConseilExit);
    memAOB = MemoDecision(PanAOB, "memAOB");
    {
        auto *l = new QVBoxLayout(PanAOB);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Restrictions de l'AOB:"), PanAOB));
        l->addWidget(memAOB);
    }

    // The attestation panel.
    auto *l = new QVBoxLayout(PanResultat1Degre);
    l->setContentsMargins(2, 2, 2, 2);
    ScrollBox1 = new QScrollArea(PanResultat1Degre);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The content is placed by coordinates, not by a layout, so the scroll area must not resize
    // it: BuildDecisionButtons gives it a fixed size and the scroll bars follow from that.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFixedHeight(140);
    m_boutonsDecision = new QWidget;
    m_boutonsDecision->setObjectName(QStringLiteral("BoutonsDecision"));
    // The scroll area takes ownership of the container. Its child widgets are thrown away and
    // rebuilt, the container itself stays.
    ScrollBox1->setWidget(m_boutonsDecision);
    l->addWidget(ScrollBox1);

    // Labels above their combos: the column is narrow.
    auto *ligneAttestation = new QVBoxLayout;
    lblAttestation = new QLabel(QStringLiteral("Attestation à délivrer:"), PanResultat1Degre);
    lblAttestation->setObjectName(QStringLiteral("lblAttestation"));
    cmbAttestation = new QComboBox(PanResultat1Degre);
    cmbAttestation->setObjectName(QStringLiteral("cmbAttestation"));
    ligneAttestation->addWidget(lblAttestation);
    ligneAttestation->addWidget(cmbAttestation);
    l->addLayout(ligneAttestation);
    ciAfficheComplement =
        new QLabel(QStringLiteral("<a href=\"#\">Informations sur l'attestation</a>"), PanResultat1Degre);
    ciAfficheComplement->setObjectName(QStringLiteral("ciAfficheComplement"));
    l->addWidget(ciAfficheComplement);
    auto *ligneFormes = new QVBoxLayout;
    lblFormeSection = new QLabel(QStringLiteral("Formes-sections autorisées:"), PanResultat1Degre);
    lblFormeSection->setObjectName(QStringLiteral("lblFormeSection"));
    ccbFormeSection = new TCheckedComboBox(PanResultat1Degre);
    ccbFormeSection->setObjectName(QStringLiteral("ccbFormeSection"));
    ligneFormes->addWidget(lblFormeSection);
    ligneFormes->addWidget(ccbFormeSection);
    l->addLayout(ligneFormes);
    FillFormesSections(ccbFormeSection);
    PanAOBDecision1erDegre = PanneauDecisionBulletin(PanResultat1Degre, "PanAOBDecision1erDegre");
    memAOBDecision1erDegre = MemoDecision(PanAOBDecision1erDegre, "memAOBDecision1erDegre");
    {
        auto *c = new QVBoxLayout(PanAOBDecision1erDegre);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(new QLabel(QStringLiteral("Restrictions:"), PanAOBDecision1erDegre));
        c->addWidget(memAOBDecision1erDegre);
    }
    l->addWidget(PanAOBDecision1erDegre);
    PanAReO = PanneauDecisionBulletin(PanResultat1Degre, "PanAReO");
    memAReO = MemoDecision(PanAReO, "memAReO");
    {
        auto *c = new QVBoxLayout(PanAReO);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(new QLabel(QStringLiteral("Orientations:"), PanAReO));
        c->addWidget(memAReO);
    }
    l->addWidget(PanAReO);
    l->addStretch(1);
    // Hidden until a decision calls for them: FillAttestations and cmbAttestationChange then show
    // what applies.
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblAttestation, cmbAttestation, ciAfficheComplement,
                                          lblFormeSection, ccbFormeSection, PanAOBDecision1erDegre, PanAReO})
        w->hide();

    // A child of the window and not of the attestation panel, so that it can float over its
    // neighbours without being clipped. ciAfficheComplementClick places it in window coordinates.
    CoolHint = new QFrame(this);
    CoolHint->setObjectName(QStringLiteral("CoolHint"));
    CoolHint->setFrameShape(QFrame::Box);
    CoolHint->setAutoFillBackground(true);
    CoolHint->resize(280, 130);
    {
        auto *c = new QVBoxLayout(CoolHint);
        Memo1 = new QPlainTextEdit(CoolHint);
        Memo1->setObjectName(QStringLiteral("Memo1"));
        Memo1->setReadOnly(true);
        CoolHint2KButton1 = new QPushButton(QStringLiteral("Fermer"), CoolHint);
        CoolHint2KButton1->setObjectName(QStringLiteral("CoolHint2KButton1"));
        c->addWidget(Memo1, 1);
        c->addWidget(CoolHint2KButton1, 0, Qt::AlignRight);
    }
    CoolHint->hide();

    // activated reports a choice made by the user, so the selections made by
    // SelectStoredAttestation and DecisionButtonMouseDown do not reach the storing handler.
    connect(cmbAttestation, qOverload<int>(&QComboBox::activated), this,
            &TFrmBulletinEleve::cmbAttestationClick);
    connect(ciAfficheComplement, &QLabel::linkActivated, this, &TFrmBulletinEleve::ciAfficheComplementClick);
    connect(CoolHint2KButton1, &QPushButton::clicked, this, &TFrmBulletinEleve::CoolHint2KButton1Click);
    connect(ccbFormeSection, &TCheckedComboBox::CheckedChanged, this,
            &TFrmBulletinEleve::ccbFormeSectionCheckItem);

    // The memos open their dialog.
    auto *clics = new TFiltreDecisionBulletin(this, nullptr, [this](QObject *o) {
        // A text edit receives its mouse events on its viewport, so the filter is installed there
        // and the viewports are what is compared.
        if (o == memAOB->viewport() || o == memAOBDecision1erDegre->viewport())
            EditRestrictions();
        else if (o == memAReO->viewport())
            EditOrientations();
    });
    for (QPlainTextEdit *m : {memAOB, memAOBDecision1erDegre, memAReO})
        m->viewport()->installEventFilter(clics);
    // The AOB panel's maximum width is derived from the width of PanResultat and must be computed
    // again at each resize.
    PanResultat->installEventFilter(
        new TFiltreDecisionBulletin(this, nullptr, nullptr, [this] { AjustePanAOB(); }));
}

QList<QRadioButton *> TFrmBulletinEleve::BoutonsDecision() const
{
    QList<QRadioButton *> boutons;
    for (QObject *o : m_boutonsDecision->children())
        if (auto *b = qobject_cast<QRadioButton *>(o))
            boutons << b;
    return boutons;
}

// Finds a run-time button by its tag. Null when the code is not offered to this pupil or when the
// C.E.B. request stands in place of the buttons; callers must test it.
QRadioButton *TFrmBulletinEleve::BoutonDecision(int code) const
{
    for (QRadioButton *b : BoutonsDecision())
        if (b->property("tag").toInt() == code)
            return b;
    return nullptr;
}

// ---------------------------------------------------------------- context

QString TFrmBulletinEleve::CodeClasseEleve() const
{
    if (EleveCourant)
        return EleveCourant->GetEtude().CLASSE_CODE;
    return ClasseCourante ? ClasseCourante->ClasseCode : QString();
}

// Gathers what the decision rules need to know, so that they work on plain values and not on the
// window. Used both to choose the buttons and to list the annexes of a decision, which keeps the
// two consistent.
TDecContexteBoutons TFrmBulletinEleve::ContexteBoutonsDecision(const QString &codeClasse) const
{
    TDecContexteBoutons c;
    c.CodeClasse = codeClasse;
    // A pupil without a class falls back on the window's class. With neither, level and type of
    // teaching keep their defaults.
    const TClasse *classe = EleveCourant && EleveCourant->Classe ? EleveCourant->Classe : ClasseCourante;
    if (classe) {
        c.NiveauClasse = classe->Niveau;
        c.TypeEnseignement = classe->TypeEnseignement;
    }
    c.EleveAffiche = EleveCourant != nullptr;
    c.SourceDonnees = GlobalParams.SRCINFELEV;
    c.Annee = GlobalParams.ANNEE;
    // The pupil's school year comes first, then the school's, then the global year, so that a
    // pupil of an earlier year is judged by the rules of that year.
    c.AnneeScolaire = EleveCourant ? EleveCourant->AnneeScolaire
                      : Ecole      ? Ecole->AnneeScolaire
                                   : GlobalParams.ANNEE;
    // Any value other than 2 counts as the first session.
    c.Session = SessionCourante == 2 ? 2 : 1;
    if (EleveCourant) {
        c.Naissance = EleveCourant->NAISSANCE_DATE;
        // The certificates are read only where the C.E.B. matters.
        if (DecisionsParEleve(c.NiveauClasse, c.TypeEnseignement) ||
            IsCodeDifferencie(
                CodeClasseDecision(codeClasse, c.NiveauClasse, c.TypeEnseignement, c.SourceDonnees)))
            if (const TDiplome *ceb = EleveCourant->FindDiplome(7))
                c.ResultatCEB = ceb->TYPE_RESULTAT;
    }
    return c;
}

// ---------------------------------------------------------------- run-time buttons

void TFrmBulletinEleve::BuildDecisionButtons(const QString &codeClasse, bool force)
{
    if (!Ecole)
        return;
    const TClasse *classe = EleveCourant && EleveCourant->Classe ? EleveCourant->Classe : ClasseCourante;
    // Here the offer depends on the pupil and not just on the class, so two pupils with the same
    // class code may need different buttons and the shortcut below must not apply.
    if (EleveCourant && classe && DecisionsParEleve(classe->Niveau, classe->TypeEnseignement))
        force = true;
    // Same class code and no forcing: the existing buttons are still right and keep their state.
    if (codeClasse == DecisionButtonsCode && !force)
        return;
    DecisionButtonsCode = codeClasse;
    ciAfficheComplement->hide();
    {
        const QSignalBlocker bloque(cmbAttestation);
        cmbAttestation->clear();
    }
    // A copy of the list is needed, since deleting a child removes it from the container's own
    // list during the loop.
    const QObjectList anciens = m_boutonsDecision->children();
    for (QObject *o : anciens)
        if (o->isWidgetType())
            delete o;
    // These labels were children of the container and have just been deleted; the pointers must
    // not outlive them.
    lblDemandeCEB = nullptr;
    imgDemandeCEB = nullptr;
    // -1 means that no decision has been shown yet. It differs from 0, the value of a pupil
    // without decision.
    m_decisionCochee = -1;

    TAttestations &attestations = *Ecole->GetAttestations();
    const TDecBoutons permis = DecisionsPermises(ContexteBoutonsDecision(codeClasse), attestations);
    // The C.E.B. result has to be entered first: a message with the certificate button's icon
    // takes the place of the buttons, and no decision can be picked in this panel.
    if (permis.DemandeCEB) {
        lblDemandeCEB = new QLabel(kDemandeCEBDecision, m_boutonsDecision);
        lblDemandeCEB->setObjectName(QStringLiteral("lblDemandeCEB"));
        lblDemandeCEB->move(10, 10);
        lblDemandeCEB->adjustSize();
        imgDemandeCEB = new QLabel(m_boutonsDecision);
        imgDemandeCEB->setObjectName(QStringLiteral("imgDemandeCEB"));
        imgDemandeCEB->setGeometry(327, 10, 15, 15);
        imgDemandeCEB->setPixmap(btnCertificat->icon().pixmap(15, 15));
        lblDemandeCEB->show();
        imgDemandeCEB->show();
        m_boutonsDecision->setFixedSize(lblDemandeCEB->x() + lblDemandeCEB->width(), 40);
        return;
    }

    QFont police(QStringLiteral("Tahoma"));
    police.setBold(true);
    // Measured once on a throwaway button with the same bold font, then reused for later builds.
    // Spacing and total height both rest on this value.
    static const int hauteur = [&police] {
        QRadioButton mesure;
        mesure.setFont(police);
        mesure.setText(QStringLiteral("AOA"));
        return mesure.sizeHint().height();
    }();
    // The leading :: is required: without it the name would find the member BoutonsDecision, which
    // lists the existing buttons instead of computing the new ones.
    const QList<TBoutonDecision> boutons =
        ::BoutonsDecision(permis, attestations, SessionCourante == 2 ? 2 : 1, hauteur);
    for (const TBoutonDecision &d : boutons) {
        auto *b = new QRadioButton(d.Libelle, m_boutonsDecision);
        b->setObjectName(QStringLiteral("rbDecision%1").arg(d.Code));
        b->setAutoExclusive(false);
        b->setFont(police);
        QPalette palette = b->palette();
        palette.setColor(QPalette::WindowText, ColonnesBulletin::CouleurWindows(d.Couleur));
        b->setPalette(palette);
        b->setGeometry(d.Gauche, d.Haut, kLargeurBoutonDecision, hauteur);
        b->setProperty("tag", d.Code);
        b->setEnabled(d.Actif);
        b->installEventFilter(m_toucheDecision);
        connect(b, &QRadioButton::clicked, this, [this, b] { DecisionButtonMouseDown(b); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        b->show();
    }
    // The tallest column sets the height. With buttons 20 high and three of them fitting in one
    // column: (20 + 7) * 3 + 10 = 91. Without buttons a strip of 20 remains.
    const int hauteurTotale =
        boutons.isEmpty() ? 20 : (hauteur + 7) * std::min<int>(kBoutonsParColonne, boutons.size()) + 10;
    m_boutonsDecision->setFixedSize(std::max(LargeurBoutonsDecision(boutons), 1), hauteurTotale);
}

// Shows a decision without storing it. The order of the last three calls matters: FillAttestations
// empties and refills the annexes, SelectStoredAttestation picks the stored one and thereby
// refills the forms-sections unchecked, and CheckStoredFormesSections can only then tick the
// stored ones.
void TFrmBulletinEleve::CheckDecisionButton(int code)
{
    for (QRadioButton *b : BoutonsDecision()) {
        const QSignalBlocker bloque(b);
        b->setChecked(b->property("tag").toInt() == code);
    }
    m_decisionCochee = code;
    FillAttestations(code);
    SelectStoredAttestation();
    CheckStoredFormesSections();
}

// A user's choice in the attestation panel: check the button, complete the decision, then store
// it. Each way out before the write goes back to what is stored.
void TFrmBulletinEleve::DecisionButtonMouseDown(QRadioButton *bouton)
{
    const int code = bouton->property("tag").toInt();
    if (!EleveCourant || code == m_decisionCochee) {
        // Already the decision: nothing changes.
        const QSignalBlocker bloque(bouton);
        // The click has already toggled the button before this handler runs, so clicking the
        // current decision would leave it unchecked. Its state is put back from m_decisionCochee.
        bouton->setChecked(code == m_decisionCochee);
        return;
    }
    for (QRadioButton *b : BoutonsDecision()) {
        const QSignalBlocker bloque(b);
        b->setChecked(b == bouton);
    }
    FillAttestations(code);
    // A dialog closed without "Valider" leaves the stored decision as it was.
    if (code == DecisionAOB) {
        PanAOBDecision1erDegre->show();
        // With false the dialog only fills Restrictions; the single write comes from SetDecision
        // below. Example: AOA stored, AOB clicked, dialog closed: ShowDecision checks AOA again
        // and nothing was written.
        if (!EditRestrictions(false)) {
            ShowDecision(EleveCourant);
            return;
        }
    } else if (code == DecisionAReO) {
        PanAReO->show();
        if (!EditOrientations(false)) {
            ShowDecision(EleveCourant);
            return;
        }
    }
    // Set before the write; if the write fails, EcritureDecision calls ShowDecision, which puts
    // the stored code back here.
    m_decisionCochee = code;
    // FillAttestations leaves no annex selected. When the length of the list allows it, the first
    // one is taken for the user.
    if (SelectionAnnexeAutomatique(cmbAttestation->count())) {
        const QSignalBlocker bloque(cmbAttestation);
        cmbAttestation->setCurrentIndex(0);
    }
    // Called by hand because the selection above raises no activated signal. It runs before the
    // write so that the link and the forms-sections already match the annex when the decision is
    // stored.
    cmbAttestationChange();
    if (!EcritureDecision(*this, [&] { SetDecision(code); }))
        return;
    ActualiseMemosDecision();
}

// ---------------------------------------------------------------- fixed row

void TFrmBulletinEleve::CocheDecisionFixe(int code)
{
    for (QRadioButton *b : {rbAoa, rbAob, rbAoc, rbAjourne, rbAdmis2, rbOrient1C, rbOrient2C, rbC3D,
                            rbEpreuve, rbRapportCompetence}) {
        const QSignalBlocker bloque(b);
        b->setChecked(b->property("tag").toInt() == code);
    }
}

// A user's choice in the fixed row. Unlike the run-time buttons there is no test for the current
// decision: clicking it again checks it again and stores it again.
void TFrmBulletinEleve::FixedDecisionMouseDown(QRadioButton *bouton)
{
    if (!EleveCourant) {
        DecocheBouton(bouton);
        return;
    }
    const int code = bouton->property("tag").toInt();
    if (code == DecisionAOB) {
        // The restrictions are chosen first; a cancelled dialog changes nothing.
        if (!EditRestrictions(false)) {
            ShowDecision(EleveCourant);
            return;
        }
    } else if (code == DecisionAOA) {
        // An AOA carries no restriction. The signals are blocked because ccbRestrictionCheckItem
        // would answer the unticking by storing an AOB.
        const QSignalBlocker bloque(ccbRestriction);
        ccbRestriction->SetAllChecked(false);
    }
    CocheDecisionFixe(code);
    if (!EcritureDecision(*this, [&] { SetDecision(code); }))
        return;
    ActualiseMemosDecision();
    AjustePanAOB();
}

// ---------------------------------------------------------------- showing

void TFrmBulletinEleve::ShowDecision(TEleve *eleve)
{
    if (!eleve)
        return;
    // While this is set, the handlers of the restriction list, the council field and the
    // forms-sections return without storing, so filling the controls cannot write a decision.
    m_remplitDecision = true;
    const tEtudeEleve etude = eleve->GetEtude();
    CocheDecisionFixe(etude.TYPE_RESULTAT);

    TContexteLigneFixe c;
    // BulletinAffiche belongs to the current pupil; for another one the model stays 0 rather than
    // being taken from the wrong card.
    TBulletinEleve *bulletin = eleve == EleveCourant ? BulletinAffiche : nullptr;
    const TModeleBulletin *modele = bulletin ? bulletin->GetModeleBulletin() : nullptr;
    c.Modele = modele ? modele->Id : 0;
    c.CodeClasse = etude.CLASSE_CODE;
    c.NiveauEtude = etude.NIVEAU;
    if (eleve->Classe) {
        c.NiveauClasse = eleve->Classe->Niveau;
        c.TypeEnseignement = eleve->Classe->TypeEnseignement;
    }
    // The lookup by class and grid is made only for this family of models at study level 6;
    // elsewhere Modele322 keeps its default.
    if (c.Modele && IsBulletinModelSetA(c.Modele) && c.NiveauEtude == 6 && Ecole)
        c.Modele322 = Ecole->GetClassesBulletins()->UsesModele322(etude.CLASSE_CODE, etude.GRILLE_CODE);
    c.AnneeScolaire = eleve->AnneeScolaire;
    c.Session = SessionCourante == 2 ? 2 : 1;
    c.TypeResultat = etude.TYPE_RESULTAT;
    const TLigneFixe l = LigneFixeDecision(c);

    rbAoa->setVisible(l.Aoa);
    rbAob->setVisible(l.Aob);
    rbAoc->setVisible(l.Aoc);
    rbAjourne->setVisible(l.Ajourne);
    // An adjournment sends the pupil to the second session, so the button stays visible but cannot
    // be chosen once that session is the current one.
    rbAjourne->setEnabled(c.Session == 1);
    rbC3D->setVisible(l.C3D);
    rbEpreuve->setVisible(l.Epreuve);
    rbRapportCompetence->setVisible(l.RapportCompetence);
    rbAob->setEnabled(l.AobActif);
    // The C3D takes the AOA's place, the AOA the hidden AOB's.
    rbC3D->move(l.C3DALaPlaceAoa ? 2 : rbAob->x(), rbC3D->y());
    rbAoa->move(l.C3DALaPlaceAoa ? rbAob->x() : 2, rbAoa->y());
    rbAdmis2->setVisible(l.PremierDegre);
    rbOrient1C->setVisible(l.PremierDegre);
    rbOrient2C->setVisible(l.PremierDegre);
    lbl1Degre->setVisible(l.PremierDegre);
    // Each height is the bottom of the last visible row plus 4: 70 + 20 + 4 = 94 with the
    // first-degree buttons, 24 + 20 + 4 = 48 with the second row, 2 + 20 + 4 = 26 for the first
    // row alone.
    const int hauteurLigne = l.PremierDegre ? 94 : (l.Epreuve || l.RapportCompetence) ? 48 : 26;
    if (m_ligneFixe->height() != hauteurLigne || m_ligneFixe->minimumHeight() != hauteurLigne)
        m_ligneFixe->setFixedHeight(hauteurLigne);

    CheckDecisionButton(etude.TYPE_RESULTAT);

    {
        const QSignalBlocker bloque(ccbRestriction);
        ccbRestriction->SetAllChecked(false);
        // Forms-sections are numbered from 1 and combo items from 0: number 3 ticks item 2.
        for (int i : FormesSectionsCitees(etude.RESTRICTIONS))
            ccbRestriction->SetChecked(i - 1, true);
        ccbRestriction->setToolTip(ccbRestriction->CheckedText());
    }
    ccbRestriction->setVisible(l.RestrictionConseil);
    edConseil->setVisible(l.RestrictionConseil);
    PanAOB->setVisible(l.PanneauAOB);
    AjustePanAOB();
    ActualiseMemosDecision();
    // Setting the same text again would move the cursor of a user who is typing in the field.
    if (edConseil->text() != etude.CONSEIL)
        edConseil->setText(etude.CONSEIL);
    {
        const QSignalBlocker bloque(cbSousReserve);
        cbSousReserve->setChecked(etude.FLG_SOUS_RESERVE == 1);
    }
    // The adjournment display of the grid concerns deliberation outside the periodic tab, and is
    // switched only when its state really differs.
    if (ModeDeliberation && TabVue->currentIndex() != OngletPeriodique &&
        Grille()->AjourneVisible() != l.Ajrn)
        Grille()->AfficheAjourne(l.Ajrn);
    m_remplitDecision = false;
}

// Brings the three read-only memos in line with the stored study. A hidden panel's memo is
// emptied, so that it cannot show the previous pupil's text when the panel comes back.
void TFrmBulletinEleve::ActualiseMemosDecision()
{
    QString restrictions, orientations;
    // isHidden looks at the panel's own flag. isVisible would also be false while the window
    // itself is not shown, and the memos would then stay empty.
    if (EleveCourant &&
        (!PanAOBDecision1erDegre->isHidden() || !PanAOB->isHidden() || !PanAReO->isHidden())) {
        const tEtudeEleve etude = EleveCourant->GetEtude();
        restrictions = TexteRestrictions(etude, true);
        orientations = TexteOrientations(etude, true);
    }
    // A memo set again, even unchanged, lays its whole document out again.
    const auto remplit = [](QPlainTextEdit *memo, const QString &texte) {
        // The memo gives its text back with \n only. Without the replacement, a stored text of two
        // lines separated by \r\n would look changed at each call.
        if (memo->toPlainText() != QString(texte).replace(QLatin1String("\r\n"), QLatin1String("\n")))
            memo->setPlainText(texte);
    };
    remplit(memAOBDecision1erDegre, PanAOBDecision1erDegre->isHidden() ? QString() : restrictions);
    remplit(memAOB, PanAOB->isHidden() ? QString() : restrictions);
    remplit(memAReO, PanAReO->isHidden() ? QString() : orientations);
}

void TFrmBulletinEleve::AjustePanAOB()
{
    // Clamped at 0, since a negative maximum width is not valid. The comparison avoids a new
    // layout pass at each resize when nothing changes.
    const int largeur = std::max(0, LargeurPanAOB(PanResultat->width(), PanAOB->x()));
    if (PanAOB->maximumWidth() != largeur)
        PanAOB->setMaximumWidth(largeur);
}

// ---------------------------------------------------------------- attestations

void TFrmBulletinEleve::FillAttestations(int code)
{
    ciAfficheComplement->hide();
    CoolHint->hide();
    {
        const QSignalBlocker bloque(cmbAttestation);
        cmbAttestation->clear();
    }
    ccbFormeSection->hide();
    lblFormeSection->hide();
    {
        // Blocked so that clearing the ticks is not taken for a user's change and stored by
        // ccbFormeSectionCheckItem.
        const QSignalBlocker bloque(ccbFormeSection);
        ccbFormeSection->SetAllChecked(false);
    }
    const TEtatAttestation e = EtatAttestationDecision(code);
    cmbAttestation->setVisible(e.Combo);
    lblAttestation->setVisible(e.Combo);
    PanAOBDecision1erDegre->setVisible(e.Restrictions);
    PanAReO->setVisible(e.Orientations);
    // The fixed row takes no annex: one kept from the attestation panel
    // would be stored with another decision.
    if (!e.Combo || !Ecole || !EleveCourant || PanResultat1Degre->isHidden())
        return;
    const TAttestationLines annexes =
        AttestationsDecision(ContexteBoutonsDecision(CodeClasseEleve()), *Ecole->GetAttestations(), code);
    {
        const QSignalBlocker bloque(cmbAttestation);
        // Each item carries a pointer to an attestation held by the school, not a copy. The items
        // must not outlive that list.
        for (const auto &annexe : annexes)
            cmbAttestation->addItem(annexe.first, QVariant::fromValue(static_cast<void *>(annexe.second)));
        // Nothing chosen until the user, the stored annex or a short list chooses.
        cmbAttestation->setCurrentIndex(-1);
    }
    cmbAttestationChange();
}

// The annex selected in the combo, or null when none is: callers have to expect null, the normal
// state after FillAttestations.
TAttestation *TFrmBulletinEleve::GetAttestation() const
{
    const int i = cmbAttestation->currentIndex();
    return i < 0 ? nullptr : static_cast<TAttestation *>(cmbAttestation->itemData(i).value<void *>());
}

// Aligns the information link and the forms-sections with the selected annex, without storing.
// Selecting an annex refills the forms-sections and so loses their ticks; whoever wants the stored
// ones must call CheckStoredFormesSections afterwards.
void TFrmBulletinEleve::cmbAttestationChange()
{
    const TAttestation *attestation = GetAttestation();
    ciAfficheComplement->setVisible(InformationAttestation(attestation));
    if (attestation)
        FillFormesSections(ccbFormeSection);
    const bool formes = FormesSectionsAttestation(attestation);
    ccbFormeSection->setVisible(formes);
    lblFormeSection->setVisible(formes);
}

// A change of annex is stored by writing the existing decision again with its own code. With a
// stored code of 0 there is no decision to attach the annex to, and nothing is written.
void TFrmBulletinEleve::cmbAttestationClick()
{
    cmbAttestationChange();
    if (!EleveCourant)
        return;
    const int stocke = EleveCourant->GetEtude().TYPE_RESULTAT;
    if (stocke != 0)
        EcritureDecision(*this, [&] { SetDecision(stocke); });
}

// Selects the pupil's stored annex in the list that FillAttestations has just built. Without a
// stored annex, or with an id the school no longer knows, the combo keeps its present choice.
void TFrmBulletinEleve::SelectStoredAttestation()
{
    if (!EleveCourant || !Ecole)
        return;
    const int id = EleveCourant->GetEtude().ATTESTATION_ID;
    TAttestation *stockee = id ? Ecole->GetAttestations()->FindById(id) : nullptr;
    if (!stockee)
        return;
    for (int i = 0; i < cmbAttestation->count(); ++i)
        if (cmbAttestation->itemData(i).value<void *>() == stockee) {
            const QSignalBlocker bloque(cmbAttestation);
            cmbAttestation->setCurrentIndex(i);
            break;
        }
    cmbAttestationChange();
}

void TFrmBulletinEleve::ciAfficheComplementClick()
{
    const TAttestation *attestation = GetAttestation();
    // Also the guard for the null case: the remarks are read below without another test, so
    // InformationAttestation must answer false for null.
    if (!InformationAttestation(attestation))
        return;
    const QPoint p = PositionInformationAttestation(cmbAttestation->mapTo(this, QPoint(0, 0)),
                                                    CoolHint->width(), CoolHint->height());
    // Kept at 0 or more so that the top left corner of the hint never leaves the window.
    CoolHint->move(std::max(0, p.x()), std::max(0, p.y()));
    Memo1->setPlainText(attestation->REMARQUES.trimmed());
    CoolHint->raise();
    // A second click on the link closes the hint again.
    CoolHint->setVisible(CoolHint->isHidden());
}

void TFrmBulletinEleve::CoolHint2KButton1Click()
{
    CoolHint->hide();
}

// ---------------------------------------------------------------- forms-sections

void TFrmBulletinEleve::FillFormesSections(TCheckedComboBox *combo)
{
    const QSignalBlocker bloque(combo);
    combo->clear();
    for (int i = 1; i <= NombreFormesSections; ++i)
        combo->AddCheckItem(NomFormeSection(i));
    // The text for a fully ticked list belongs to the authorised forms-sections; the restriction
    // combo, filled by this same method, keeps listing its items.
    if (combo == ccbFormeSection)
        combo->SetAllCheckedText(kToutesFormesSections);
    combo->setToolTip(combo->CheckedText());
}

// Collects the ticks in item order and has them packed into one integer, the form in which
// FORME_SECTION_AUTORISE is read back by CheckStoredFormesSections.
int TFrmBulletinEleve::GetCheckedFormesSections() const
{
    QList<bool> coches;
    for (int i = 0; i < ccbFormeSection->count(); ++i)
        coches << ccbFormeSection->IsChecked(i);
    return BitsFormesSectionsCoches(coches);
}

void TFrmBulletinEleve::CheckStoredFormesSections()
{
    // Blocked because this can run outside ShowDecision, when m_remplitDecision is not set:
    // ticking the stored values would then store them again.
    const QSignalBlocker bloque(ccbFormeSection);
    ccbFormeSection->SetAllChecked(false);
    if (EleveCourant)
        for (int i : FormesSectionsDesBits(EleveCourant->GetEtude().FORME_SECTION_AUTORISE))
            ccbFormeSection->SetChecked(i - 1, true);
    ccbFormeSection->setToolTip(ccbFormeSection->CheckedText());
}

// A tick changed by the user is stored at once by writing the existing decision again. The tooltip
// is refreshed even while filling; the write is skipped then, and when no decision is stored.
void TFrmBulletinEleve::ccbFormeSectionCheckItem()
{
    ccbFormeSection->setToolTip(ccbFormeSection->CheckedText());
    if (m_remplitDecision || !EleveCourant)
        return;
    const int stocke = EleveCourant->GetEtude().TYPE_RESULTAT;
    if (stocke != 0)
        EcritureDecision(*this, [&] { SetDecision(stocke); });
}

// ---------------------------------------------------------------- AOB and ARéO

void TFrmBulletinEleve::ccbRestrictionCheckItem()
{
    ccbRestriction->setToolTip(ccbRestriction->CheckedText());
    if (!m_remplitDecision && EleveCourant)
        EcritureDecision(*this, [this] { SetDecision(DecisionAOB); });
}

void TFrmBulletinEleve::edConseilExit()
{
    // The hidden test matters because a field also finishes editing when it loses focus by being
    // hidden, and that must not turn the decision into an AOB.
    if (!m_remplitDecision && EleveCourant && !edConseil->isHidden())
        EcritureDecision(*this, [this] { SetDecision(DecisionAOB); });
}

// Lets the user edit the five restrictions. With `enregistre` false they are only kept in the
// window and the caller does the write, as both click handlers do; the memos use the default and
// store at once.
bool TFrmBulletinEleve::EditRestrictions(bool enregistre)
{
    if (!EleveCourant)
        return false;
    memAReO->clear();
    // The dialog works on a copy, so closing it without validating leaves Restrictions untouched.
    TRestriction restrictions[5];
    for (int i = 0; i < 5; ++i)
        restrictions[i] = Restrictions[i];
    if (!TFrmChoixRestriction::Choisit(restrictions, EleveCourant->GetNomPrenom(), this))
        return false;
    for (int i = 0; i < 5; ++i)
        Restrictions[i] = restrictions[i];
    if (enregistre) {
        if (!EcritureDecision(*this, [this] { SetDecision(DecisionAOB); }))
            return false;
        ActualiseMemosDecision();
    }
    return true;
}

// The counterpart of EditRestrictions for the five orientations, with the same working copy and
// the same meaning of the result; its direct write stores an ARéO.
bool TFrmBulletinEleve::EditOrientations(bool enregistre)
{
    if (!EleveCourant)
        return false;
    memAOBDecision1erDegre->clear();
    TRestriction orientations[5];
    for (int i = 0; i < 5; ++i)
        orientations[i] = Orientations[i];
    if (!TFrmChoixOrientation::Choisit(orientations, EleveCourant->GetNomPrenom(), this))
        return false;
    for (int i = 0; i < 5; ++i)
        Orientations[i] = orientations[i];
    if (enregistre) {
        if (!EcritureDecision(*this, [this] { SetDecision(DecisionAReO); }))
            return false;
        ActualiseMemosDecision();
    }
    return true;
}

// ---------------------------------------------------------------- erasing, reserve

void TFrmBulletinEleve::rbAoaKeyDown(QRadioButton *bouton)
{
    if (!EleveCourant || !AskConfirmation(kQuestionEffaceDecision))
        return;
    if (!EcritureDecision(*this, [this] { EleveCourant->ClearResultat(AnneeCourante()); }))
        return;
    DecocheBouton(bouton);
    // Emptied so that the restrictions and orientations of the erased decision are not offered
    // again, or stored, with the next one.
    for (TRestriction &r : Restrictions)
        r = TRestriction{};
    for (TRestriction &o : Orientations)
        o = TRestriction{};
    // 0 stands for no decision. If the old code stayed here, clicking the same button again would
    // be taken for the current decision and ignored.
    m_decisionCochee = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{
             ccbRestriction, edConseil, PanAOB, ciAfficheComplement, CoolHint, ccbFormeSection,
             lblFormeSection, cmbAttestation, lblAttestation, PanAOBDecision1erDegre, PanAReO})
        w->hide();
    {
        // Blocked here too: the untick comes from the erasure and must not reach the handler that
        // stores.
        const QSignalBlocker bloque(ccbFormeSection);
        ccbFormeSection->SetAllChecked(false);
    }
    {
        const QSignalBlocker bloque(cmbAttestation);
        cmbAttestation->clear();
    }
    Grille()->AfficheAjourne(false);
    // Sent last, once the result is cleared, so that the windows which reload this pupil read the
    // erased state.
    TWindowMessage m(MSG_RAFRAICHIR_ELEVE, EleveCourant->ELEVE_ID);
    SendToAllWindows(m);
}

// The reserve depends on the decision checked in the fixed row; 0 is tested when none is checked.
// The box has already toggled when this runs, so a refused click has to be undone.
void TFrmBulletinEleve::cbSousReserveClick()
{
    int cochee = 0;
    for (QRadioButton *b : {rbAoa, rbAob, rbAoc, rbAjourne, rbAdmis2, rbOrient1C, rbOrient2C, rbC3D,
                            rbEpreuve, rbRapportCompetence})
        if (b->isChecked())
            cochee = b->property("tag").toInt();
    const bool permise = EleveCourant && SousReservePermise(cochee);
    if (!permise) {
        const QSignalBlocker bloque(cbSousReserve);
        cbSousReserve->setChecked(false);
        return;
    }
    // Stores the new state of the box by itself, without going through SetDecision. The result is
    // not needed: after a failure ShowDecision has already put the stored reserve back.
    EcritureDecision(*this,
                     [this] { EleveCourant->SetSousReserve(AnneeCourante(), cbSousReserve->isChecked()); });
}
