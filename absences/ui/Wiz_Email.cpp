/*
 * Runs a three-page wizard that mails parents about unjustified absences: a period, the pupils to
 * tick, then the sending. Suivant moves forward and prepares the page it reaches, so the list is
 * rebuilt each time the period page is left. The ticked rows become recipients, and Envoie
 * composes each notice in a hidden text editor, converts it to a mail body, sends it from a
 * background call and logs the outcome with the pupil. Init must supply the school before the
 * second page is reached. The tick box on the last page also decides whether the dialog may be
 * closed at all.
 */
#include "absences/ui/Wiz_Email.h"

#include "absences/Class_Absences.h"
#include "core/CommLibrary.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/BackgroundCall.h"
#include "core/ui/ListRoutines.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_CarteAbsence.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/rtf/RtfWriter.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kTitreWizEmail =
    QStringLiteral("Communication des absences injustifiées par courrier électronique");

// A label that wraps over several lines, for the long sentences of the pages. The object name is
// optional: with a null `nom` the label stays unnamed.
QLabel *TexteWizEmail(const QString &texte, QWidget *parent, const char *nom = nullptr)
{
    auto *l = new QLabel(texte, parent);
    if (nom)
        l->setObjectName(QLatin1String(nom));
    l->setWordWrap(true);
    return l;
}

QDateEdit *DateWizEmail(const char *nom, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(nom));
    // The locale is fixed so that day and month names come out in French whatever the system
    // language: 15 October 2024 shows as "mardi 15 octobre 2024".
    d->setLocale(QLocale(QLocale::French, QLocale::Belgium));
    d->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// The pupil behind a row, as FillStudentList stored it with SetItemObject. The cast is unchecked,
// so a row of this list must carry nothing but a TEleve pointer.
TEleve *EleveDeLigne(const QTreeWidgetItem *ligne)
{
    return static_cast<TEleve *>(const_cast<void *>(ItemObject(ligne)));
}

} // namespace

TWizEmail::TWizEmail(QWidget *parent)
    : QDialog(parent), lblTitre(new QLabel(this)), lblSousTitre(new QLabel(this)),
      pages(new QStackedWidget(this)), btnPrecedent(new QPushButton(QStringLiteral("< Précédent"), this)),
      btnSuivant(new QPushButton(QStringLiteral("Suivant >"), this)),
      btnTerminer(new QPushButton(QStringLiteral("Terminer"), this)),
      btnAnnuler(new QPushButton(QStringLiteral("Annuler"), this))
{
    setObjectName(QStringLiteral("WizEmail"));
    setWindowTitle(QStringLiteral("Assistant de signalisation des absences via courrier électronique"));
    resize(640, 480);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblSousTitre->setObjectName(QStringLiteral("lblSousTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    lblTitre->setWordWrap(true);
    lblSousTitre->setWordWrap(true);
    pages->setObjectName(QStringLiteral("pages"));

    // Period.
    auto *periode = new QWidget(pages);
    periode->setObjectName(QStringLiteral("pgPeriode"));
    dtDebut = DateWizEmail("dtDebut", periode);
    dtFin = DateWizEmail("dtFin", periode);
    auto *colPeriode = new QVBoxLayout(periode);
    colPeriode->addWidget(TexteWizEmail(
        QStringLiteral(
            "Choisissez la période pour laquelle vous souhaitez signaler les absences non justifiées :"),
        periode));
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("La période du:"), periode));
    dates->addWidget(dtDebut, 1);
    dates->addWidget(new QLabel(QStringLiteral("au"), periode));
    dates->addWidget(dtFin, 1);
    colPeriode->addLayout(dates);
    colPeriode->addStretch(1);
    // The pages are shown by index, so they must be added in the order of the Page enum:
    // PagePeriode is 0, PageEleves 1 and PageFin 2.
    pages->addWidget(periode);

    // Pupils.
    auto *eleves = new QWidget(pages);
    eleves->setObjectName(QStringLiteral("pgEleves"));
    ListView1 = new QTreeWidget(eleves);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Nom Prénom"), QStringLiteral("Classe"),
                                QStringLiteral("Adresse email"), QStringLiteral("Adresse email 2")});
    ListView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btnSelectAll = new QPushButton(QStringLiteral("Tout sélectionner"), eleves);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("Ne rien sélectionner"), eleves);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    auto *colEleves = new QVBoxLayout(eleves);
    colEleves->addWidget(ListView1, 1);
    auto *choix = new QHBoxLayout;
    choix->addWidget(btnSelectAll);
    choix->addWidget(btnSelectNone);
    choix->addStretch(1);
    colEleves->addLayout(choix);
    pages->addWidget(eleves);

    // End.
    auto *fin = new QWidget(pages);
    fin->setObjectName(QStringLiteral("pgFin"));
    // Left empty here, like lblPeriodeChoisie below: both get their text each time Suivant reaches
    // the last page.
    lblNombre = TexteWizEmail(QString(), fin, "lblNombre");
    QFont souligne = lblNombre->font();
    souligne.setBold(true);
    souligne.setUnderline(true);
    lblNombre->setFont(souligne);
    lblPeriodeChoisie = TexteWizEmail(QString(), fin, "lblPeriodeChoisie");
    lblPeriodeChoisie->setFont(gras);
    lblAppuyer = TexteWizEmail(QStringLiteral("Appuyez sur le bouton terminer afin d'envoyer les courriers "
                                              "électroniques ou sur le bouton annuler ."),
                               fin, "lblAppuyer");
    lblProgression = TexteWizEmail(QStringLiteral("Progression de l'envoi:"), fin, "lblProgression");
    pbEnvoi = new QProgressBar(fin);
    pbEnvoi->setObjectName(QStringLiteral("pbEnvoi"));
    // Never shown by the wizard: it is the work area where BuildMessage writes a notice, and
    // Envoie takes the RTF and the plain text of the mail from its document.
    richFinAssistant = new QTextEdit(fin);
    richFinAssistant->setObjectName(QStringLiteral("richFinAssistant"));
    richFinAssistant->hide();
    chkFermer = new QCheckBox(
        QStringLiteral("Fermer l'assistant à la fin de la procédure d'envoi des courriers électroniques"),
        fin);
    chkFermer->setObjectName(QStringLiteral("chkFermer"));
    // Ticked from the start because reject and closeEvent refuse to close the dialog while it is
    // unticked.
    chkFermer->setChecked(true);
    auto *colFin = new QVBoxLayout(fin);
    colFin->addWidget(
        TexteWizEmail(QStringLiteral("Vous avez choisi de signaler les abences injustifées "), fin));
    colFin->addWidget(lblNombre);
    colFin->addWidget(TexteWizEmail(QStringLiteral("couvrant la période suivante :"), fin));
    colFin->addWidget(lblPeriodeChoisie);
    colFin->addSpacing(16);
    colFin->addWidget(lblAppuyer);
    colFin->addWidget(lblProgression);
    colFin->addWidget(pbEnvoi);
    colFin->addWidget(richFinAssistant);
    colFin->addStretch(1);
    colFin->addWidget(chkFermer);
    // The progress label and bar appear only once Terminer is pressed; until then lblAppuyer holds
    // their place.
    lblProgression->hide();
    pbEnvoi->hide();
    pages->addWidget(fin);

    btnPrecedent->setObjectName(QStringLiteral("btnPrecedent"));
    btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
    btnTerminer->setObjectName(QStringLiteral("btnTerminer"));
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnSuivant->setDefault(true);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    for (QPushButton *b : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler})
        boutons->addWidget(b);

    auto *principal = new QVBoxLayout(this);
    principal->addWidget(lblTitre);
    principal->addWidget(lblSousTitre);
    principal->addWidget(pages, 1);
    principal->addLayout(boutons);

    connect(btnPrecedent, &QPushButton::clicked, this, &TWizEmail::Precedent);
    connect(btnSuivant, &QPushButton::clicked, this, &TWizEmail::Suivant);
    connect(btnTerminer, &QPushButton::clicked, this, &TWizEmail::wmWizard1Finish);
    connect(btnAnnuler, &QPushButton::clicked, this, &TWizEmail::wmWizard1Cancel);
    connect(btnSelectAll, &QPushButton::clicked, this, &TWizEmail::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TWizEmail::btnSelectNoneClick);

    // FormCreate: the period page first.
    AllerA(PagePeriode);
    // Must come after the two date editors are created, since it writes today's date into both.
    FormShow();
}

// Defined here and not in the header because the unique_ptr members point to types the header only
// declares; destroying them needs the full definitions included above.
TWizEmail::~TWizEmail() = default;

// Keeps plain pointers without taking ownership, so the three objects must outlive the wizard. The
// pupil and the class may be null; without a school the list stays empty and no notice is written.
void TWizEmail::Init(TEcole *ecole, TEleve *eleve, TClasse *classe)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_classe = classe;
}

// Starts with a period of a single day, today, at both ends. Only the constructor calls it, so
// dates chosen later survive moving between pages.
void TWizEmail::FormShow()
{
    const QDate aujourdhui = Clock::Today().ToDate();
    dtDebut->setDate(aujourdhui);
    dtFin->setDate(aujourdhui);
}

// Read from the editor at each call, not cached. With the wizard's buttons the dates change only
// on the first page, and leaving it rebuilds the list, so the rows and the notices cover the same
// period.
TDateTime TWizEmail::Debut() const
{
    return TDateTime::FromDate(dtDebut->date());
}

TDateTime TWizEmail::Fin() const
{
    return TDateTime::FromDate(dtFin->date());
}

int TWizEmail::PageIndex() const
{
    return pages->currentIndex();
}

// Switches the page and sets titles and buttons to match, but does not fill the page: that is left
// to Suivant. Every page change has to come through here or the buttons no longer fit the page.
void TWizEmail::AllerA(int page)
{
    pages->setCurrentIndex(page);
    if (page == PageFin) {
        lblTitre->setText(QStringLiteral("Fin de l'assitant de signalement des absences par courriel"));
        lblSousTitre->clear();
    } else {
        lblTitre->setText(kTitreWizEmail);
        lblSousTitre->setText(
            page == PagePeriode
                ? QStringLiteral("Etape n°1 : Choix de la période")
                : QStringLiteral("Etape n°2 : Choisissez les élèves pour lesquels vous souhaitez "
                                 "prévenir les parents"));
    }
    // On page 0 only Suivant is enabled, on page 1 Précédent and Suivant, on page 2 Précédent and
    // Terminer.
    btnPrecedent->setEnabled(page > PagePeriode);
    btnSuivant->setEnabled(page < PageFin);
    btnTerminer->setEnabled(page == PageFin);
}

void TWizEmail::Suivant()
{
    const int page = PageIndex();
    if (page >= PageFin)
        return;
    // The page is shown before it is filled, so that the pupils' page is already on screen during
    // the long search.
    AllerA(page + 1);
    if (page + 1 == PageEleves)
        wmInteriorWizardPage1Show();
    else
        wmWelcomeWizardPage1Show();
}

// Going back refills nothing: from the last page the ticks are still there. Going back to the
// period and forward again rebuilds the list and loses them.
void TWizEmail::Precedent()
{
    if (PageIndex() > PagePeriode)
        AllerA(PageIndex() - 1);
}

void TWizEmail::wmInteriorWizardPage1Show()
{
    // Lets the newly selected page paint itself before the search occupies the interface thread.
    QCoreApplication::processEvents();
    FillStudentList();
}

// Despite its name this prepares the last page: it restates the number of ticked pupils and the
// period as they are on arrival.
void TWizEmail::wmWelcomeWizardPage1Show()
{
    lblNombre->setText(TexteNombreNotices(NombreCoches()));
    lblPeriodeChoisie->setText(TextePeriodeNotices(Debut(), Fin()));
}

// Tells whether the pupil is the one given to Init or belongs to the class given there. With a
// class set, `eleve` must not be null, as its class is then read; both callers check first.
bool TWizEmail::EstEleveInit(const TEleve *eleve) const
{
    return eleve == m_eleve || (m_classe && eleve->Classe == m_classe);
}

bool TWizEmail::ShowMailListProgress(int position, int last, const QString &text, const QString &text2)
{
    const bool annule = m_progression && m_progression->Cancelled();
    if (!m_progression) {
        m_progression = std::make_unique<TFrmInProgress>();
        m_progression->SetTitle(QStringLiteral("Création de la liste des élèves ayant un suivi email"),
                                QStringLiteral("Création des documents en cours..."));
        m_progression->show();
    }
    m_progression->SetTexts(text, text2);
    m_progression->SetProgress(position, last);
    // `last` is the index of the final position, not a count: for 40 pupils it is 39, and the call
    // with position 39 frees the window. The events processed next let it vanish from the screen.
    if (position == last || m_progression->Cancelled()) {
        m_progression.reset();
        QCoreApplication::processEvents();
    }
    return !annule;
}

void TWizEmail::FillStudentList()
{
    if (!m_ecole)
        return;
    ListView1->clear();
    const TDateTime debut = Debut(), fin = Fin();
    // Pupils who left are counted too, because the loop below walks over them before skipping
    // them. With 38 present and 2 gone the last index is 39; with nobody it is -1 and no window is
    // ever opened.
    const int dernier = m_ecole->NbElevesPresents + m_ecole->NbElevesSortis - 1;

    // The candidates' days of the period in one statement.
    QList<TEleve *> candidats;
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        const TClasse *classe = m_ecole->GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie)
                candidats.append(e);
    }
    PrechargeAbsences(candidats, debut, fin);

    int compte = 0;
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        TClasse *classe = m_ecole->GetClasse(c);
        // `compte` runs on across the classes and advances in the loop header, so pupils skipped
        // by `continue` still move the progress forward.
        for (int i = 0; i < classe->NbEleves(); ++i, ++compte) {
            TEleve *eleve = classe->GetEleve(i);
            ShowMailListProgress(compte, dernier, QStringLiteral("Recherche des élèves en cours..."),
                                 QString());
            if (!eleve || eleve->FlgSortie)
                continue;
            const QString mail = eleve->GetMail();
            const tAdresseEleve adresse = eleve->GetAdresse();
            // The second address counts only when its flag is 1, and one made of blanks becomes
            // empty, which later means a single address for the row.
            const QString mail2 =
                adresse.FLG_RESPONSABLE2_MAIL == 1 ? adresse.RESPONSABLE2_MAIL.trimmed() : QString();
            if (!mail.isEmpty() || !mail2.isEmpty()) {
                // Tested only for pupils with at least one address, so a pupil without any is not
                // listed even if he has unjustified days.
                if (!eleve->GetAbsences()->GetJoursNonJustifies(debut, fin).empty()) {
                    auto *ligne = new QTreeWidgetItem(ListView1);
                    ligne->setText(0, eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
                    ligne->setText(1, classe->GetLibelle());
                    ligne->setText(2, mail);
                    ligne->setText(3, mail2);
                    // Setting a state is what gives the row its check box. Rows start unticked, so
                    // nobody is written to unless chosen.
                    ligne->setCheckState(0, Qt::Unchecked);
                    SetItemObject(ligne, eleve);
                }
            }
            // Frees the registers as the walk goes on instead of keeping those of the whole school
            // in memory. The pupil and the class given to Init keep theirs.
            if (!EstEleveInit(eleve))
                eleve->ReleaseAbsences();
        }
    }
    // A year whose counts say fewer pupils than listed still closes the window.
    if (m_progression)
        ShowMailListProgress(dernier, dernier, QString(), QString());
}

int TWizEmail::NombreCoches() const
{
    int n = 0;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++n;
    return n;
}

void TWizEmail::btnSelectAllClick()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TWizEmail::btnSelectNoneClick()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

QList<TDestinataireNotice> TWizEmail::CollectRecipients() const
{
    QList<TElementListeMail> liste;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *ligne = ListView1->topLevelItem(i);
        // Every row is passed on, ticked or not, with its tick as a flag. Only the second address
        // is taken from the row; the first is not handed over here.
        liste.append({EleveDeLigne(ligne), ligne->text(3), ligne->checkState(0) == Qt::Checked});
    }
    // The leading :: is needed: inside the class the bare name would find this method and not the
    // free function that takes the list.
    return ::CollectRecipients(liste);
}

void TWizEmail::BuildMessage(int eleveId, TDateTime debut, TDateTime fin, bool /*seconde*/)
{
    // Cleared before any exit, so an unknown pupil leaves an empty document, which Envoie skips,
    // and never the previous pupil's notice.
    richFinAssistant->clear();
    TEleve *eleve = m_ecole ? m_ecole->GetEleveById(eleveId) : nullptr;
    if (!eleve)
        return;
    // Created at the first notice and reused for the following ones, for as long as the wizard
    // lives.
    if (!m_textes)
        m_textes = std::make_unique<TCarteAbsence>();
    const std::vector<TLigneNotice> lignes =
        ::BuildMessage(*m_ecole, *eleve, debut, fin, *m_textes, !EstEleveInit(eleve));
    QTextCursor curseur(richFinAssistant->document());
    bool premier = true;
    for (const TLigneNotice &l : lignes) {
        QTextBlockFormat bloc;
        bloc.setAlignment(l.Droite ? Qt::AlignRight : Qt::AlignLeft);
        QTextCharFormat format;
        format.setFontPointSize(l.Taille);
        format.setFontWeight(l.Gras ? QFont::Bold : QFont::Normal);
        format.setForeground(l.Couleur);
        // A cleared document already holds one empty block, so the first line formats that block.
        // Inserting one would put a blank line above the notice.
        if (premier)
            curseur.setBlockFormat(bloc);
        else
            curseur.insertBlock(bloc, format);
        premier = false;
        curseur.setCharFormat(format);
        // The heading part of a line is bold even when the line is not; the text after it goes
        // back to the line's own format.
        if (!l.Entete.isEmpty()) {
            QTextCharFormat entete = format;
            entete.setFontWeight(QFont::Bold);
            curseur.insertText(l.Entete, entete);
        }
        curseur.insertText(l.Texte, format);
    }
}

// Sends the notices one after the other. Returns true when the plan was gone through or nothing is
// ticked, false when the mail library is missing or the user gives up after an error.
bool TWizEmail::Envoie()
{
    const TDateTime debut = Debut(), fin = Fin();
    const QString sujet = SujetNoticeAbsences(debut, fin);
    int maximum = 0;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *ligne = ListView1->topLevelItem(i);
        // One step per address expected: two ticked rows, one of them with a second address, give
        // 1 + 2 = 3 steps.
        if (ligne->checkState(0) == Qt::Checked)
            maximum += ligne->text(3).isEmpty() ? 1 : 2;
    }
    // The maximum is kept at 1 or more because a QProgressBar whose range is 0 to 0 shows a busy
    // animation instead of a value.
    pbEnvoi->setRange(0, std::max(1, maximum));
    pbEnvoi->setValue(0);
    if (maximum == 0)
        return true;
    const TSmtpParam smtp = MailSmtpSettings();
    QLibrary *library = MailCommLibrary();
    if (!library)
        return false;

    const QString nomExpediteur = GlobalParams.EMAIL_SNDR;
    const QString expediteur = GlobalParams.EMAIL_RSPN;
    for (const TEnvoiNotice &envoi : PlanEnvoiNotices(CollectRecipients())) {
        BuildMessage(envoi.Eleve->ELEVE_ID, debut, fin, envoi.SecondeAdresse);
        // A notice with no text is neither sent nor logged, and does not advance the bar.
        if (richFinAssistant->document()->isEmpty())
            continue;
        const TCorpsMail corps =
            MailBody(library, WriteRtf(*richFinAssistant->document()), richFinAssistant->toPlainText());
        const QString adresse = envoi.Adresse;
        // One attempt at sending, returning the error text, empty on success. The inner function
        // captures by value, so the background call works on its own copies of the texts and
        // settings; the library is only a pointer and must stay loaded until the call ends.
        auto envoie = [&]() -> QString {
            return RunInBackground<QString>(this, std::function<QString()>([=] {
                                                return SendMailViaComm(library, smtp, sujet, nomExpediteur,
                                                                       expediteur, adresse, QString(),
                                                                       corps.texte, corps.html, QString());
                                            }));
        };
        QString erreur = envoie();
        // The same message is tried again for as long as the user agrees. If he refuses on the
        // second of three, the first is already logged as sent, the second is logged as failed and
        // the third is left without a trace.
        while (!erreur.isEmpty()) {
            if (!AskConfirmation(
                    QStringLiteral("Une erreur s'est produite pendant l'envoi des e-mail (Message : ") +
                    erreur + QStringLiteral(").\r\nSouhaitez-vous recommencer l'envoi ?"))) {
                // Abandoned: logged once as failed, the rest not sent.
                envoi.Eleve->AjouteDocumentStatut(sujet, tcCourriel, 0, 0, Clock::Now());
                envoi.Eleve->ReleaseDocuments();
                return false;
            }
            erreur = envoie();
        }
        envoi.Eleve->AjouteDocument(sujet, tcCourriel, 0, Clock::Now());
        // Capped because the maximum was estimated from the rows, while the steps follow the plan
        // of sendings.
        pbEnvoi->setValue(std::min(pbEnvoi->maximum(), pbEnvoi->value() + 1));
        envoi.Eleve->ReleaseDocuments();
    }
    // Fills the bar even when notices were skipped or the plan was shorter than the estimate.
    pbEnvoi->setValue(pbEnvoi->maximum());
    return true;
}

void TWizEmail::wmWizard1Finish()
{
    if (PageIndex() != PageFin)
        return;
    lblAppuyer->hide();
    lblProgression->show();
    pbEnvoi->show();
    // Disabled while the sending runs, so that a second click cannot start another one; enabled
    // again whatever the result.
    btnTerminer->setEnabled(false);
    const bool complet = Envoie();
    btnTerminer->setEnabled(true);
    // After an interrupted sending the page returns to its first look, with the invitation to
    // press Terminer.
    if (!complet) {
        lblProgression->hide();
        pbEnvoi->hide();
        lblAppuyer->show();
    }
    // With the box unticked the wizard stays open on its last page after a complete sending.
    if (complet && chkFermer->isChecked())
        accept();
}

void TWizEmail::wmWizard1Cancel()
{
    // Ticked first so that Annuler closes the wizard in any case; QDialog::reject is called
    // directly, past the override below.
    chkFermer->setChecked(true);
    QDialog::reject();
}

// Qt also comes here for the Escape key, which therefore does nothing while the box is unticked.
void TWizEmail::reject()
{
    if (chkFermer->isChecked())
        QDialog::reject();
}

void TWizEmail::closeEvent(QCloseEvent *event)
{
    // The window's close button follows the same rule. When the box is ticked, the base class
    // handles the event and itself goes through reject.
    if (!chkFermer->isChecked()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- command

void InstallWizEmail()
{
    TModuleCommand c;
    // The command is attached by the position of "Absences" in ModulesDroits, so the text must
    // match that list's entry exactly.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    c.ObjectName = QStringLiteral("btnAbsencesMail");
    c.Caption = QStringLiteral("Absences courrier électronique");
    c.Action = [](TFrmMain &main) {
        // The wizard lives on the stack for the length of the modal run, and a new one is made per
        // click. The year, pupil and class are read at that moment, not when the command is
        // registered.
        TWizEmail wizard(&main);
        wizard.Init(main.Ecole(), main.EleveSelectionne(), main.ClasseSelectionnee());
        ShowModal(wizard);
    };
    RegisterModuleCommand(std::move(c));
}
