/*
 * Lists the pupils who left on a chosen day and mails the families of the ticked ones.
 * NouveauRegistre opens the day's register, RemplitSorties and RemplitMidi turn it into the line
 * lists m_sorties and m_midi, and AfficheLignes draws these into the trees. A sort reorders a line
 * list and redraws it without rereading the register. PrevenirParEmail goes the other way, from
 * ticked rows to pupil ids to letters, and writes the sending date into the register before the
 * list is rebuilt. Without a school or a register both lists stay empty.
 */
#include "discipline/ui/Frm_ElevesSortis.h"

#include "absences/Class_EntreeSortie.h"
#include "core/CommLibrary.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/BackgroundCall.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/rtf/RtfWriter.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagElevesSortis = 1229;
// Each title is both the tooltip of its filter button and the caption of the first tab, so the two
// cannot drift apart.
const QString kTitreExceptionnelles = QStringLiteral("Liste des élèves en sortie exceptionnelle");
const QString kTitreTous = QStringLiteral("Liste de tous les élèves sortis");

// An empty bulle makes the tooltip repeat the button text, as for the two selection buttons.
QToolButton *BoutonSortis(QWidget *parent, const char *nom, const QString &texte, const QString &bulle)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle.isEmpty() ? texte : bulle);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The letter in the control the mail body is made from.
void ComposeLettreSortie(QTextEdit *edit, const QStringList &lignes)
{
    edit->clear();
    QTextCursor c(edit->document());
    const int signature = int(lignes.size()) - 3; // "Bien à vous," and after
    for (int i = 0; i < lignes.size(); ++i) {
        QTextCharFormat f;
        f.setForeground(Qt::black);
        f.setFontPointSize(i == 0 ? 16 : 12);
        f.setFontWeight(i == 0 ? QFont::Bold : QFont::Normal);
        QTextBlockFormat b;
        b.setAlignment(i >= signature ? Qt::AlignRight : Qt::AlignLeft);
        // A cleared document already holds one empty block, so the first line only formats it.
        // Inserting a block here too would leave a blank paragraph above the title.
        if (i == 0)
            c.setBlockFormat(b);
        else
            c.insertBlock(b, f);
        c.setCharFormat(f);
        c.insertText(lignes.at(i), f);
    }
}

} // namespace

TFrmElevesSortis::TFrmElevesSortis(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmElevesSortis"));
    setWindowTitle(QStringLiteral("Elèves sortis"));
    auto *haut = new QHBoxLayout;
    haut->addWidget(new QLabel(QStringLiteral("Liste des élèves sortis au :"), this));
    dtEleveSorti = new QDateEdit(this);
    dtEleveSorti->setObjectName(QStringLiteral("dtEleveSorti"));
    dtEleveSorti->setCalendarPopup(true);
    dtEleveSorti->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    haut->addWidget(dtEleveSorti);
    btnExceptionnelles =
        BoutonSortis(this, "btnExceptionnelles", QStringLiteral("Exceptionnelles"), kTitreExceptionnelles);
    btnTousSortis = BoutonSortis(this, "btnTousSortis", QStringLiteral("Tous"), kTitreTous);
    for (QToolButton *b : {btnExceptionnelles, btnTousSortis}) {
        b->setCheckable(true);
        // Auto-exclusion works among buttons with the same parent, so one of the two filters stays
        // down and RemplitSorties need only look at btnExceptionnelles.
        b->setAutoExclusive(true);
        haut->addWidget(b);
    }
    btnExceptionnelles->setChecked(true);
    btnToutSelectionner = BoutonSortis(this, "btnToutSelectionner", QStringLiteral("Tous sélectionner"), {});
    btnRienSelectionner =
        BoutonSortis(this, "btnRienSelectionner", QStringLiteral("Ne rien sélectionner"), {});
    btnSms = BoutonSortis(this, "btnSms", QStringLiteral("Prévenir par SMS"),
                          QStringLiteral("Envoyer une notification par SMS"));
    btnSms->setEnabled(false);
    btnEmail = BoutonSortis(this, "btnEmail", QStringLiteral("Prévenir par email"),
                            QStringLiteral("Envoyer une notification par courriel"));
    for (QToolButton *b : {btnToutSelectionner, btnRienSelectionner, btnSms, btnEmail})
        haut->addWidget(b);
    haut->addStretch();

    pgListes = new QTabWidget(this);
    pgListes->setObjectName(QStringLiteral("pgListes"));
    lvSorties = new QTreeWidget(this);
    lvSorties->setObjectName(QStringLiteral("lvSorties"));
    lvSorties->setHeaderLabels({QStringLiteral("Nom des élèves"), QStringLiteral("Classe"),
                                QStringLiteral("Heure de sortie"), QStringLiteral("Sortie régulière"),
                                QStringLiteral("courriel envoyé le")});
    lvMidi = new QTreeWidget(this);
    lvMidi->setObjectName(QStringLiteral("lvMidi"));
    lvMidi->setHeaderLabels({QStringLiteral("Nom des élèves"), QStringLiteral("Classe"),
                             QStringLiteral("Heure de sortie"), QStringLiteral("Heure d'entrée")});
    for (QTreeWidget *l : {lvSorties, lvMidi}) {
        l->setRootIsDecorated(false);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->header()->setSectionsClickable(true);
        l->setColumnWidth(0, 240);
    }
    pgListes->addTab(lvSorties, kTitreExceptionnelles);
    pgListes->addTab(lvMidi, QStringLiteral("Liste des élèves sortis pendant midi"));

    auto *v = new QVBoxLayout(this);
    v->addLayout(haut);
    v->addWidget(pgListes);

    connect(btnExceptionnelles, &QToolButton::clicked, this, &TFrmElevesSortis::RemplitSorties);
    connect(btnTousSortis, &QToolButton::clicked, this, &TFrmElevesSortis::RemplitSorties);
    connect(btnToutSelectionner, &QToolButton::clicked, this, [this] { CocheTout(true); });
    connect(btnRienSelectionner, &QToolButton::clicked, this, [this] { CocheTout(false); });
    connect(btnEmail, &QToolButton::clicked, this, &TFrmElevesSortis::PrevenirParEmail);
    connect(lvSorties->header(), &QHeaderView::sectionClicked, this, &TFrmElevesSortis::TrieSorties);
    connect(lvMidi->header(), &QHeaderView::sectionClicked, this, &TFrmElevesSortis::TrieMidi);
    // Needs setCalendarPopup(true) from above: without it calendarWidget() returns null and there
    // is nothing to connect.
    connect(dtEleveSorti->calendarWidget(), &QCalendarWidget::clicked, this, &TFrmElevesSortis::ChangeJour);
}

// Defined here because the header only forward-declares TEntreeSortie, and the unique_ptr needs
// the complete type to delete it.
TFrmElevesSortis::~TFrmElevesSortis() = default;

// Starts afresh on today's date, with new sorters so that no earlier column order is carried over.
// The school is kept as a bare pointer and may be null, which gives empty lists.
void TFrmElevesSortis::Init(TEcole *ecole)
{
    m_ecole = ecole;
    m_triSorties = TTriSortis();
    m_triMidi = TTriSortis();
    const QDate aujourdhui = Clock::Now().ToDate();
    const QSignalBlocker bloque(dtEleveSorti);
    dtEleveSorti->setDate(aujourdhui);
    NouveauRegistre(aujourdhui);
}

// Reloads even when the field already shows this day, so clicking the same date again rereads the
// register.
void TFrmElevesSortis::ChangeJour(const QDate &jour)
{
    if (dtEleveSorti->date() != jour) {
        const QSignalBlocker bloque(dtEleveSorti);
        dtEleveSorti->setDate(jour);
    }
    NouveauRegistre(jour);
}

// A register covers one day and is replaced as a whole, which ends the life of a pointer obtained
// from Registre(). Both lists are refilled at once, or one would still show the former day.
void TFrmElevesSortis::NouveauRegistre(const QDate &jour)
{
    m_registre = std::make_unique<TEntreeSortie>(GlobalParams.TOTPERIODE, TDateTime::FromDate(jour));
    RemplitSorties();
    RemplitMidi();
}

// Ticks are remembered by pupil id, not by row, so they follow the pupil through a sort; a pupil
// with two lines gets both ticked if one was. Lunch rows are given no check state and so show no
// box.
void TFrmElevesSortis::AfficheLignes(QTreeWidget *liste, const QList<TLigneEleveSorti> &lignes, bool midi)
{
    QSet<int> coches;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->checkState(0) == Qt::Checked)
            coches.insert(liste->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    liste->clear();
    for (const TLigneEleveSorti &l : lignes) {
        auto *item = new QTreeWidgetItem(liste);
        item->setText(0, l.nom);
        item->setText(1, l.classe);
        item->setText(2, l.heure);
        if (midi) {
            item->setText(3, l.heureEntree);
        } else {
            item->setText(3, l.reguliere ? QStringLiteral("Oui") : QString());
            item->setText(4, l.dateMail);
            item->setCheckState(0, coches.contains(l.eleveId) ? Qt::Checked : Qt::Unchecked);
        }
        // Ticks and mailing read this id back; row positions cannot serve, as they change with a
        // sort.
        item->setData(0, Qt::UserRole, l.eleveId);
    }
}

void TFrmElevesSortis::RemplitSorties()
{
    // Emptying the tree first leaves AfficheLignes no ticks to carry over: a new filter, day or
    // year starts with nothing ticked, while a sort keeps the ticks.
    lvSorties->clear();
    const bool exceptionnelles = btnExceptionnelles->isChecked();
    pgListes->setTabText(0, exceptionnelles ? kTitreExceptionnelles : kTitreTous);
    m_sorties.clear();
    if (m_ecole && m_registre)
        m_sorties = LignesSorties(m_ecole, *m_registre, exceptionnelles);
    m_triSorties.OrdreInitial(m_sorties);
    AfficheLignes(lvSorties, m_sorties, false);
}

void TFrmElevesSortis::RemplitMidi()
{
    m_midi.clear();
    if (m_ecole && m_registre)
        m_midi = LignesMidi(m_ecole, *m_registre);
    m_triMidi.OrdreInitial(m_midi);
    AfficheLignes(lvMidi, m_midi, true);
}

void TFrmElevesSortis::CocheTout(bool coche)
{
    for (int i = 0; i < lvSorties->topLevelItemCount(); ++i)
        lvSorties->topLevelItem(i)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
}

void TFrmElevesSortis::TrieSorties(int colonne)
{
    // The sorter reorders m_sorties itself, so the kept list and the rows on screen stay in step.
    m_triSorties.Clic(m_sorties, colonne);
    AfficheLignes(lvSorties, m_sorties, false);
}

void TFrmElevesSortis::TrieMidi(int colonne)
{
    m_triMidi.Clic(m_midi, colonne);
    AfficheLignes(lvMidi, m_midi, true);
}

// Gathers the ticked ids, turns them into contacts, lets DestinatairesSortie derive the
// recipients, then sends one letter at a time and waits for its result. After a failure the user
// chooses between trying the same mail again and giving up the run.
void TFrmElevesSortis::PrevenirParEmail()
{
    // The ids are copied out first, since the RemplitSorties calls below clear the ticks.
    QList<int> coches;
    for (int i = 0; i < lvSorties->topLevelItemCount(); ++i)
        if (lvSorties->topLevelItem(i)->checkState(0) == Qt::Checked)
            coches << lvSorties->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    if (coches.isEmpty()) {
        ShowError(QStringLiteral("Veuillez cocher les élèves dans la liste"));
        return;
    }
    if (!m_ecole || !m_registre)
        return;
    const TSmtpParam smtp = MailSmtpSettings();
    const TDateTime jour = m_registre->Jour();
    const QString sujet = SujetLettreSortie(jour);
    QLibrary *library = MailCommLibrary();
    if (!library) {
        RemplitSorties();
        return;
    }

    QList<TContactSortie> contacts;
    for (int id : std::as_const(coches)) {
        TEleve *e = m_ecole->GetEleveById(id);
        if (!e)
            continue;
        const tAdresseEleve a = e->GetAdresse();
        contacts << TContactSortie{id, e->GetMail(), a.FLG_RESPONSABLE2_MAIL, a.RESPONSABLE2_MAIL};
    }
    const QList<TDestinataireSortie> destinataires = DestinatairesSortie(contacts);
    const QString nomExpediteur = GlobalParams.EMAIL_SNDR;
    const QString expediteur = GlobalParams.EMAIL_RSPN;
    QTextEdit lettre;
    // The window is created with the first letter that is really sent, so none appears if every
    // recipient is skipped. It deletes itself on closing; the QPointer then turns null and the
    // next letter opens a new one instead of using a dead pointer.
    QPointer<TFrmInProgress> progres;
    const int n = int(destinataires.size());
    for (int k = 0; k < n; ++k) {
        const TDestinataireSortie &d = destinataires.at(k);
        const TLigneEleveSorti *ligne = nullptr;
        // There is no break, so the pupil's last line in the current sort order wins: with ids 7,
        // 9, 7 and recipient 7, the hour in the letter comes from the third line.
        for (const TLigneEleveSorti &l : std::as_const(m_sorties))
            if (l.eleveId == d.eleveId)
                ligne = &l;
        TEleve *e = m_ecole->GetEleveById(d.eleveId);
        if (!ligne || !e)
            continue;
        if (!progres) {
            progres = new TFrmInProgress(this);
            progres->setAttribute(Qt::WA_DeleteOnClose);
            progres->SetTitle(QStringLiteral("Création de la liste des élèves ayant un suivi email"));
            progres->show();
        }
        progres->SetTexts(QStringLiteral("Envoi d'un courriel vers le responsable de"), ligne->nom);
        progres->SetProgress(k, n - 1);

        ComposeLettreSortie(&lettre, LignesLettreSortie(e->PRENOM, e->GetNomMajuscule(),
                                                        e->Classe ? e->Classe->GetLibelle() : QString(), jour,
                                                        ligne->heure, ligne->reguliere));
        // The body is made here and not in the background call, because it reads a widget's
        // document, which belongs to the GUI thread.
        const TCorpsMail corps = MailBody(library, WriteRtf(*lettre.document()), lettre.toPlainText());
        const QString adresse = d.adresse;
        // The inner lambda copies what it uses, so the background work does not touch this loop's
        // variables. An empty result means the mail was sent; other text is the error shown to the
        // user.
        auto envoie = [&]() -> QString {
            return RunInBackground<QString>(this, std::function<QString()>([=] {
                                                return SendMailViaComm(library, smtp, sujet, nomExpediteur,
                                                                       expediteur, adresse, QString(),
                                                                       corps.texte, corps.html, QString());
                                            }));
        };
        QString erreur = envoie();
        bool abandon = false;
        while (!erreur.isEmpty()) {
            if (!AskConfirmation(
                    QStringLiteral("Une erreur s'est produite pendant l'envoi des e-mail (Code : ") + erreur +
                    QStringLiteral(").\r\nSouhaitez-vous recommencer l'envoi ?"))) {
                abandon = true;
                break;
            }
            erreur = envoie();
        }
        // Giving up ends the whole run. With 5 recipients and a refusal at the third, two are
        // sent, the third is noted in the pupil's documents without a mail date in the register,
        // and the last two are not tried.
        if (abandon) {
            e->AjouteDocumentStatut(sujet, tcCourriel, 0, 0, Clock::Now());
            e->ReleaseDocuments();
            break;
        }
        // A mail that went through on a retry has reached the family too.
        m_registre->SetDateMail(d.eleveId, Clock::Now());
        e->AjouteDocument(sujet, tcCourriel, 0, Clock::Now());
        e->ReleaseDocuments();
    }
    if (progres)
        progres->close();
    // Rebuilds the lines from the register after the new mail dates were set, and clears the
    // ticks.
    RemplitSorties();
}

void TFrmElevesSortis::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    if (static_cast<int>(event->type()) == MSG_ANNEE_CHANGEE) {
        // The former year's pupils are gone: read the lists from the new one.
        m_ecole = nullptr;
        // If the top window is not a TFrmMain, m_ecole stays null and both lists come out empty.
        // The register, and so the chosen day, is kept.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            m_ecole = main->Ecole();
        RemplitSorties();
        RemplitMidi();
    }
}

void InstallElevesSortisCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    c.ObjectName = QStringLiteral("btnElevesSortis");
    c.Caption = QStringLiteral("Eleves sortis");
    // Docking can fail, and the docked form is checked by a cast before use. Init must follow,
    // since the constructor loads no data.
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmElevesSortis(parent); },
                                 kTagElevesSortis))
            return;
        auto *form = qobject_cast<TFrmElevesSortis *>(main.DockedForm());
        if (!form)
            return;
        form->Init(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
