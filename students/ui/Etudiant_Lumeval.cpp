/*
 * Opens, closes and corrects the access of a pupil's two responsables to the Lumeval platform,
 * from a panel on each responsable's page. A click reaches the window's single TLumevalEtudiant,
 * which changes the account and the pupil's link in memory, saves them, and then hands them to a
 * synchronisation engine through Pousse. A refused opening or closing is undone by a second save,
 * while a refused correction stays stored. Both panels share FResponsable2, so it has to be set
 * before AfficheLogin, NomIdentiqueLumeval, ActiveAccesLumeval, DesactiveAccesLumeval or
 * ProposeDocumentParents is called.
 */
#include "students/ui/Etudiant_Lumeval.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/UserCodes.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "students/AccesParents.h"
#include "students/ui/Etudiant_Responsables.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/Frm_VerifieFratrie.h"
#include "students/ui/LettresConnexion.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Shown by Pousse when the engine answers false or throws an Exception; the two cases are not told
// apart for the user.
const QString kLmvErreurSynchro =
    QStringLiteral("Une erreur est survenue lors de la synchronisation veuillez recommencer l'opération");
// Shown by Pousse when CreeSynchronisationPlateforme gives no engine; the callers then undo their
// change just as after a refusal.
const QString kLmvSansMoteur =
    QStringLiteral("La plateforme Lumeval n'est pas disponible : aucun moteur de synchronisation n'est installé.");

// Gives each panel its own object names from one base: "edLoginResp" becomes "edLoginResp2" when
// responsable2 is true, "edLoginResp1" otherwise.
QString LmvNom(const char *base, bool responsable2)
{
    return QString::fromLatin1(base) + (responsable2 ? QLatin1Char('2') : QLatin1Char('1'));
}

// The responsable's names as the address record holds them.
QPair<QString, QString> LmvNomsAdresse(const tAdresseEleve &a, bool responsable2)
{
    // The pair holds its own copies of the two strings, so a caller may pass a temporary address
    // and keep the result.
    return responsable2 ? qMakePair(a.RESPONSABLE2_NOM, a.RESPONSABLE2_PRENOM) : qMakePair(a.NOM_RESP, a.PRENOM_RESP);
}

// Puts the box back without running its handler.
void LmvCoche(QCheckBox *box, bool coche)
{
    // The click handler listens to clicked, which setChecked does not emit; the blocker also holds
    // back toggled and gives the box its former signal state at the end of the scope.
    const QSignalBlocker bloque(box);
    box->setChecked(coche);
}

} // namespace

// Day first, hours counted to 24 and every part padded with zeros, so nine in the evening reads
// 21:00:00.
QString TexteModifieLumeval(TDateTime date)
{
    return QStringLiteral("Modifié le : ") + date.ToDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}

// ---------------------------------------------------------------------------

TPanneauLumeval::TPanneauLumeval(TFrmEtudiant &fenetre, bool responsable2, QWidget *parent)
    : QGroupBox(QStringLiteral("Lumeval"), parent), m_responsable2(responsable2)
{
    // The controls are built empty here; Remplit gives them their content and decides what is
    // visible each time a pupil is loaded.
    setObjectName(LmvNom("panLMVResp", responsable2));
    auto *grille = new QGridLayout(this);
    cbLumevalResp = new QCheckBox(QStringLiteral("Accès à Lumeval"), this);
    cbLumevalResp->setObjectName(LmvNom("cbLumevalResp", responsable2));
    grille->addWidget(cbLumevalResp, 0, 0, 1, 2);
    lblLogin = new QLabel(QStringLiteral("Login :"), this);
    edLoginResp = new QLineEdit(this);
    edLoginResp->setObjectName(LmvNom("edLoginResp", responsable2));
    edLoginResp->setReadOnly(true);
    lblLogin->setBuddy(edLoginResp);
    grille->addWidget(lblLogin, 1, 0);
    grille->addWidget(edLoginResp, 1, 1);
    lblRespModifier = new QLabel(this);
    // LmvNom cannot build this name, because the digit stands in the middle and not at the end.
    lblRespModifier->setObjectName(responsable2 ? QStringLiteral("lblResp2Modifier")
                                                : QStringLiteral("lblResp1Modifier"));
    grille->addWidget(lblRespModifier, 2, 0, 1, 2);

    panAvertissementResp = new QFrame(this);
    panAvertissementResp->setObjectName(LmvNom("panAvertissementResp", responsable2));
    panAvertissementResp->setFrameShape(QFrame::StyledPanel);
    auto *avertissement = new QVBoxLayout(panAvertissementResp);
    lblCompareNomResp = new QLabel(panAvertissementResp);
    lblCompareNomResp->setObjectName(LmvNom("lblCompareNomResp", responsable2));
    lblCompareNomResp->setWordWrap(true);
    avertissement->addWidget(lblCompareNomResp);
    auto *consigne = new QLabel(QStringLiteral("Veuillez gérer son cas avec les options ci-dessous :"),
                                panAvertissementResp);
    avertissement->addWidget(consigne);
    // The link target means nothing: the anchor is there so that the label emits linkActivated,
    // which the connection below turns into a correction.
    ulblOrthographeResp = new QLabel(QStringLiteral("<a href=\"#\">-&gt; Corriger</a>"), panAvertissementResp);
    ulblOrthographeResp->setObjectName(LmvNom("ulblOrthographeResp", responsable2));
    ulblOrthographeResp->setTextFormat(Qt::RichText);
    avertissement->addWidget(ulblOrthographeResp);
    grille->addWidget(panAvertissementResp, 3, 0, 1, 2);
    // Hidden until Remplit finds that the account and the address record disagree on the name.
    panAvertissementResp->hide();

    // The lambdas copy this pointer, not the constructor's reference parameter. They call De at
    // the moment of the click, so the panel can be built before the TLumevalEtudiant exists.
    TFrmEtudiant *f = &fenetre;
    // The clicked signal comes from the user's action and not from setChecked, so filling the
    // panel starts no operation. The box already has its new state when the handler runs.
    connect(cbLumevalResp, &QCheckBox::clicked, this, [f, responsable2] {
        TLumevalEtudiant &l = TLumevalEtudiant::De(*f);
        responsable2 ? l.cbLumevalResp2MouseUp() : l.cbLumevalResp1MouseUp();
    });
    connect(ulblOrthographeResp, &QLabel::linkActivated, this, [f, responsable2] {
        TLumevalEtudiant &l = TLumevalEtudiant::De(*f);
        responsable2 ? l.ulblOrthographeResp2Click() : l.ulblOrthographeResp1Click();
    });
}

// ---------------------------------------------------------------------------

TLumevalEtudiant::TLumevalEtudiant(TFrmEtudiant &fenetre) : QObject(&fenetre), m_fenetre(fenetre)
{
    // De finds the instance by this name, so the two strings must change together. The window is
    // the QObject parent and deletes the instance with itself.
    setObjectName(QStringLiteral("LumevalEtudiant"));
}

// Searches the window's direct children and creates the instance if none bears the name, so
// repeated calls for one window return the same object and the same FResponsable2.
TLumevalEtudiant &TLumevalEtudiant::De(TFrmEtudiant &fenetre)
{
    // The class has no Q_OBJECT macro, so qobject_cast cannot identify it. The static_cast rests
    // on the name alone: no other child of the window may use it.
    for (QObject *enfant : fenetre.children())
        if (enfant->objectName() == QLatin1String("LumevalEtudiant"))
            return *static_cast<TLumevalEtudiant *>(enfant);
    return *new TLumevalEtudiant(fenetre);
}

TPanneauLumeval *TLumevalEtudiant::Panneau(bool responsable2) const
{
    // The cast is unchecked: the window's two panel fields must hold TPanneauLumeval objects.
    return static_cast<TPanneauLumeval *>(responsable2 ? m_fenetre.panLMVResp2 : m_fenetre.panLMVResp1);
}

// Null both when the window has no pupil and when the pupil has no account for that responsable;
// callers treat the two alike.
TParent *TLumevalEtudiant::Compte(bool responsable2) const
{
    TEleve *e = m_fenetre.Eleve();
    if (!e)
        return nullptr;
    return responsable2 ? e->GetResponsable2() : e->GetResponsable1();
}

// CaseCliquee and Corrige ask this before they change anything. The m_envoiEnCours test matters
// because events are still handled while Pousse waits for the platform.
bool TLumevalEtudiant::Utilisable() const
{
    // The record window's rights rule holds for the panels too.
    return !m_envoiEnCours && m_fenetre.EleveAffiche() && m_fenetre.PeutModifier() && m_fenetre.PanneauxPlateforme();
}

void TLumevalEtudiant::AfficheLumeval(bool visible)
{
    m_fenetre.panLMVResp1->setVisible(visible);
    m_fenetre.panLMVResp2->setVisible(visible);
}

// Works on the panel chosen by FResponsable2. It also shows the date label, so callers that have
// no date to show must hide that label afterwards.
void TLumevalEtudiant::AfficheLogin(bool visible)
{
    TPanneauLumeval *p = Panneau(FResponsable2);
    p->lblLogin->setVisible(visible);
    p->edLoginResp->setVisible(visible);
    p->lblRespModifier->setVisible(visible);
}

// A missing account counts as identical, since there is nothing to compare. A false result
// therefore proves that the account exists, and with it the pupil.
bool TLumevalEtudiant::NomIdentiqueLumeval()
{
    const TParent *compte = Compte(FResponsable2);
    if (!compte)
        return true;
    const auto [nom, prenom] = LmvNomsAdresse(m_fenetre.Eleve()->GetAdresse(), FResponsable2);
    // Exact: the platform shows the name as typed, letter case included.
    return compte->NOM == nom && compte->PRENOM == prenom;
}

// Empties the panel first and then fills it from the pupil's account and link, so nothing of the
// pupil shown before remains when there is no account.
void TLumevalEtudiant::Remplit(bool responsable2)
{
    if (!m_fenetre.EleveAffiche() || !m_fenetre.PanneauxPlateforme())
        return;
    TPanneauLumeval *p = Panneau(responsable2);
    // Set before AfficheLogin and NomIdentiqueLumeval below, which read it to choose the panel and
    // the account.
    FResponsable2 = responsable2;
    LmvCoche(p->cbLumevalResp, false);
    p->edLoginResp->clear();
    p->lblRespModifier->hide();
    AfficheLogin(false);

    TEleve &e = *m_fenetre.Eleve();
    const tAdresseEleve a = e.GetAdresse();
    bool avertir = true;
    if (!responsable2) {
        // A pupil of age is his own responsable: his account's name is not his.
        const TInfoEleveAffiche &affiche = m_fenetre.cdsInfoEleve;
        // TPageResponsable1::Charge writes these displayed names just before it calls Remplit, so
        // they belong to the current pupil. The first names are compared in upper case on both
        // sides: "Anne" matches "ANNE".
        if (affiche.NOM_RESPONSABLE.toUpper() == e.GetNomMajuscule() &&
            affiche.PRENOM_RESPONSABLE.toUpper() == e.PRENOM.toUpper())
            avertir = false;
    }
    TParent *compte = Compte(responsable2);
    // The text below reads compte without a null test; that holds because NomIdentiqueLumeval
    // returns true when there is no account.
    if (avertir && !NomIdentiqueLumeval()) {
        const auto [nom, prenom] = LmvNomsAdresse(a, responsable2);
        p->lblCompareNomResp->setText(QStringLiteral("Le nom ou le prénom (") + nom + QLatin1Char(' ') + prenom +
                                      QStringLiteral(") n'est pas la même sur Lumeval (") + compte->NOM +
                                      QLatin1Char(' ') + compte->PRENOM + QLatin1Char(')'));
        p->panAvertissementResp->show();
    } else {
        p->panAvertissementResp->hide();
    }

    const TParentEleve *lien = compte ? e.GetParentEleve(compte) : nullptr;
    // The box follows the link between this pupil and the account, not the account's own
    // FLG_STATUT, which is not read here.
    if (lien && lien->FLG_STATUT) {
        LmvCoche(p->cbLumevalResp, true);
        p->edLoginResp->setText(compte->CODE_LOGIN);
        AfficheLogin(true);
        if (!compte->DATE_MODIF.IsZero())
            p->lblRespModifier->setText(TexteModifieLumeval(compte->DATE_MODIF));
        // AfficheLogin has just shown the date label along with the login, so it is hidden again
        // when the account has no date.
        p->lblRespModifier->setVisible(!compte->DATE_MODIF.IsZero());
    }
}

// Turns a click into an opening or a closing. The names are checked for an opening only; a closing
// goes straight to DesactiveAccesLumeval, which does nothing without an account.
void TLumevalEtudiant::CaseCliquee(bool responsable2)
{
    TPanneauLumeval *p = Panneau(responsable2);
    // Qt has already switched the box, so this is the state the user asks for, not the one stored.
    const bool coche = p->cbLumevalResp->isChecked();
    if (!Utilisable()) {
        // Cancels the switch Qt made: a box just checked is unchecked, and the reverse.
        LmvCoche(p->cbLumevalResp, !coche);
        return;
    }
    try {
        if (!coche) {
            FResponsable2 = responsable2;
            DesactiveAccesLumeval(Compte(responsable2));
            return;
        }
        const QString nom = responsable2 ? m_fenetre.TabResponsable2->edNomResp2->text()
                                         : m_fenetre.cdsInfoEleve.NOM_RESPONSABLE;
        const QString prenom = responsable2 ? m_fenetre.TabResponsable2->edPrenomResp2->text()
                                            : m_fenetre.cdsInfoEleve.PRENOM_RESPONSABLE;
        // Names made only of blanks count as missing, so no account can be opened or created from
        // them.
        if (nom.trimmed().isEmpty() || prenom.trimmed().isEmpty()) {
            ShowWarning(responsable2 ? QStringLiteral("Aucun nom ou prénom n'est assigné au 2e responsable")
                                     : QStringLiteral("Aucun nom ou prénom n'est assigné au 1er responsable"));
            LmvCoche(p->cbLumevalResp, false);
            return;
        }
        FResponsable2 = responsable2;
        // The account may be null here: ActiveAccesLumeval then creates it.
        ActiveAccesLumeval(Compte(responsable2));
    } catch (const Exception &erreur) {
        // A save that failed ends the operation; the box shows what is stored.
        ShowError(erreur.Message());
        Remplit(responsable2);
    }
}

// Creates an engine for this one call, runs envoi on it and reports success. The lambdas may
// capture locals by reference, because envoi has ended before Pousse returns.
bool TLumevalEtudiant::Pousse(const std::function<bool(TSynchronisationPlateforme &)> &envoi)
{
    std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme();
    if (!moteur) {
        ShowWarning(kLmvSansMoteur);
        return false;
    }
    // The engine pumps the window's messages while it talks to the platform:
    // no second click may start a second operation meanwhile.
    const bool etaitActive = m_fenetre.isEnabled();
    // The flag goes up before the window is disabled and comes down after it is restored, so
    // Utilisable refuses during the whole push.
    m_envoiEnCours = true;
    m_fenetre.setEnabled(false);
    bool ok = false;
    // An Exception becomes a plain refusal, so the window is restored below and the caller gets
    // its chance to undo.
    try {
        moteur->InitParam(m_fenetre.Ecole(), 0);
        ok = envoi(*moteur);
    } catch (const Exception &) {
        ok = false;
    }
    // Restores the state found at entry rather than forcing true, so a window that was already
    // disabled stays so. This comes before the warning is shown.
    m_fenetre.setEnabled(etaitActive);
    m_envoiEnCours = false;
    if (!ok)
        ShowWarning(kLmvErreurSynchro);
    return ok;
}

// Writes accounts and links in one transaction, since a link refers to its account by PARENT_ID.
// Commit is reached only when both saves have returned without throwing.
void TLumevalEtudiant::SauveComptesEtLiens()
{
    TEcole *ecole = m_fenetre.Ecole();
    TSaveTransaction tx;
    SaveDansTransaction(*ecole->GetParents());
    SaveDansTransaction(*ecole->GetParentsEleves());
    tx.Commit();
}

// Opens the access in this order: the sibling check for the year, the account, the link, the
// user's confirmation of the siblings, the save and the push. Each early exit before the save puts
// the box back to unchecked.
void TLumevalEtudiant::ActiveAccesLumeval(TParent *compte)
{
    TEcole *ecole = m_fenetre.Ecole();
    TEleve *e = m_fenetre.Eleve();
    TPanneauLumeval *p = Panneau(FResponsable2);
    TParents *comptes = ecole->GetParents();
    TParentsEleves *liens = ecole->GetParentsEleves();
    // Tested before an account or link is created, so a refusal here leaves no new object behind.
    if (!liens->IsFratrieTerminee(ecole->AnneeScolaire)) {
        ShowWarning(QStringLiteral("La fratrie n'est pas terminée. Veuillez gérer la fratire des élèves dans "
                                   "l'onglet Lumeval dans le module parent"));
        LmvCoche(p->cbLumevalResp, false);
        return;
    }
    bool nouveau = false;
    if (!compte) {
        compte = e->CreerResponsable(FResponsable2);
        nouveau = true;
        if (!compte) {
            LmvCoche(p->cbLumevalResp, false);
            return;
        }
    }
    TParentEleve *lien = e->GetParentEleve(compte);
    if (!lien) {
        // An account without this pupil's link: the link is made with it.
        lien = new TParentEleve;
        lien->ELEVE_ID = e->ELEVE_ID;
        lien->PARENT_ID = compte->Id;
        lien->FLG_RESP2 = FResponsable2;
        liens->Add(lien);
    }

    QStringList fratrie;
    // The siblings are confirmed when the link is still closed or the account has just been
    // created; an account whose link is already open is not asked about again.
    if (e->GetFratrie(fratrie) && (!lien->FLG_STATUT || nouveau)) {
        TFrmVerifieFratrie verification(&m_fenetre);
        verification.InitFratrie(ecole, fratrie, e, compte);
        const int resultat = ShowModal(verification);
        if (resultat == TFrmVerifieFratrie::kAnnule || resultat == 2 || resultat == QDialog::Rejected) {
            LmvCoche(p->cbLumevalResp, false);
            // The link can already be open here when the account is new; cancelling closes it and
            // stores that.
            if (lien->FLG_STATUT) {
                lien->FLG_STATUT = false;
                liens->Add(lien);
                SauveComptesEtLiens();
            }
            return;
        }
    }
    QStringList liensFratrie;
    // With one name or none, liensFratrie stays empty and a refused push has only this pupil's
    // link to put back.
    if (fratrie.size() > 1)
        liens->AjouteFratrie(compte->Id, liensFratrie);

    // Read before the flag is raised, because the undo at the end gives this value back to the
    // link.
    const bool lienAvant = lien->FLG_STATUT;
    compte->FLG_STATUT = true;
    lien->FLG_STATUT = true;
    liens->Add(lien);
    comptes->Add(compte);
    SauveComptesEtLiens();

    if (Pousse([&](TSynchronisationPlateforme &m) { return m.EnvoieAccesParent(liensFratrie, compte, lien); })) {
        LmvCoche(p->cbLumevalResp, true);
        ProposeDocumentParents(false);
        AfficheLogin(true);
        // AfficheLogin has just shown the date label of the current panel, and an opening has no
        // modification date to display.
        Panneau(false)->lblRespModifier->hide();
        Panneau(true)->lblRespModifier->hide();
        p->edLoginResp->setText(compte->CODE_LOGIN);
        return;
    }
    // The platform did not take the access: the account and every link the
    // opening gathered are closed again.
    compte->FLG_STATUT = false;
    comptes->Add(compte);
    // The ids are text, so "42" is looked up as 42; an id that finds no link is skipped.
    for (const QString &id : liensFratrie)
        if (TParentEleve *frere = liens->FindById(id.toInt())) {
            frere->FLG_STATUT = false;
            liens->Add(frere);
        }
    // Comes after the loop, so the former value wins even if the list contained this pupil's own
    // link.
    lien->FLG_STATUT = lienAvant;
    liens->Add(lien);
    SauveComptesEtLiens();
    LmvCoche(p->cbLumevalResp, false);
}

// Closes the account and, if there is one, this pupil's link, then pushes both. The box is already
// unchecked by the click, so success only has to hide the login.
void TLumevalEtudiant::DesactiveAccesLumeval(TParent *compte)
{
    if (!compte)
        return;
    TEcole *ecole = m_fenetre.Ecole();
    TPanneauLumeval *p = Panneau(FResponsable2);
    TParentEleve *lien = m_fenetre.Eleve()->GetParentEleve(compte);
    compte->FLG_STATUT = false;
    ecole->GetParents()->Add(compte);
    if (lien) {
        lien->FLG_STATUT = false;
        ecole->GetParentsEleves()->Add(lien);
    }
    SauveComptesEtLiens();
    // The empty list means that a closing names no sibling links, unlike an opening.
    if (Pousse([&](TSynchronisationPlateforme &m) { return m.EnvoieAccesParent(QStringList(), compte, lien); })) {
        AfficheLogin(false);
        return;
    }
    compte->FLG_STATUT = true;
    ecole->GetParents()->Add(compte);
    if (lien) {
        lien->FLG_STATUT = true;
        ecole->GetParentsEleves()->Add(lien);
    }
    SauveComptesEtLiens();
    LmvCoche(p->cbLumevalResp, true);
}

// Copies the address record's names into the account, derives a login from them, saves and pushes.
// The link is not touched, so only the accounts are saved.
void TLumevalEtudiant::Corrige(bool responsable2)
{
    if (!Utilisable())
        return;
    FResponsable2 = responsable2;
    TParent *compte = Compte(responsable2);
    if (!compte)
        return;
    TPanneauLumeval *p = Panneau(responsable2);
    TParents *comptes = m_fenetre.Ecole()->GetParents();
    try {
        // Kept before the overwrite: RendLoginUnique receives it, and the comparison below needs
        // it to tell whether the login changed.
        const QString ancien = compte->CODE_LOGIN;
        const auto [nom, prenom] = LmvNomsAdresse(m_fenetre.Eleve()->GetAdresse(), responsable2);
        compte->NOM = nom;
        compte->PRENOM = prenom;
        compte->CODE_LOGIN = comptes->RendLoginUnique(MakeUserCode(nom, prenom), ancien);
        // The date follows the login, not the name: a correction that ends with the same login
        // keeps its former date.
        if (compte->CODE_LOGIN != ancien)
            compte->DATE_MODIF = TDateTime::FromDateTime(QDateTime::currentDateTime());
        comptes->Add(compte);
        TSaveTransaction tx;
        SaveDansTransaction(*comptes);
        tx.Commit();
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
        return;
    }
    if (!Pousse([&](TSynchronisationPlateforme &m) { return m.EnvoieParents(compte, false); })) {
        // The new name stays saved: the next correction sends it again.
        return;
    }
    p->panAvertissementResp->hide();
    p->edLoginResp->setText(compte->CODE_LOGIN);
    // An account never dated, whose login did not change either, shows the current time; that time
    // is displayed but not stored.
    const TDateTime quand =
        compte->DATE_MODIF.IsZero() ? TDateTime::FromDateTime(QDateTime::currentDateTime()) : compte->DATE_MODIF;
    p->lblRespModifier->setText(TexteModifieLumeval(quand));
    p->lblRespModifier->show();
    ProposeDocumentParents(true);
}

// Called when the change is already saved and accepted by the platform, so a refusal to print or a
// printing error undoes nothing.
void TLumevalEtudiant::ProposeDocumentParents(bool modifie)
{
    const QString question =
        modifie ? QStringLiteral("Le responsable a bien été modifié.\r\nVoulez-vous imprimer le document pour les parents ?")
                : QStringLiteral("Voulez-vous imprimer le document pour les parents ?");
    if (!AskConfirmation(question))
        return;
    TEcole *ecole = m_fenetre.Ecole();
    // The account is found again through FResponsable2, which must still designate the responsable
    // just handled.
    TParent *compte = Compte(FResponsable2);
    if (!ecole || !compte)
        return;
    try {
        // The letter lists the account's links: repeated ones would print twice.
        PurgeLiensParentsEnDouble();
        // Both settings must be on for the new letters; with either one off the other letter is
        // printed.
        if (GlobalParams.PRJ_MAIL2 && GlobalParams.PRJ_DOCUSE)
            PrintNewConnectionLetters(&m_fenetre, *ecole, {compte});
        else
            PrintConnectionLetters(&m_fenetre, *ecole, {qMakePair(compte->NOM, static_cast<TBaseObject *>(compte))}, 0);
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
    }
}
