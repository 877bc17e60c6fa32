// The companions of the year-end decision (motivation, internships, the
// specialised decision, certificate results), the certificate panel, the
// supplement area's docking in the modules view, and the certificate and
// decision prints of the window.

#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/BulletinModelFamilies.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_DecisionsEleve.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/CertificatsDeliberation.h"
#include "reportcard/ui/Frm_ChoixCertificat.h"
#include "reportcard/ui/LignesCertificats.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/ProgressionImpression.h"
#include "shell/Frm_Main.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateEdit>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Routes the companions' keys and exits to the window without touching the
// window's own event filter.
class TFiltreSupplement : public QObject
{
public:
    // The handler is a function given by the creator, so one class can serve several widgets; its
    // answer becomes the filter's answer.
    TFiltreSupplement(QObject *parent, std::function<bool(QObject *, QEvent *)> traite)
        : QObject(parent), m_traite(std::move(traite))
    {
    }

protected:
    // True stops the event there, false lets the widget receive it.
    bool eventFilter(QObject *objet, QEvent *evenement) override { return m_traite(objet, evenement); }

private:
    std::function<bool(QObject *, QEvent *)> m_traite;
};

constexpr int kHauteurTopModule = 71;

// Sets a radio button without signals and without its group forcing a check.
void CocheSupplement(QAbstractButton *bouton, bool coche)
{
    // Blocking the signals keeps a display refresh from being taken for a user's choice by slots
    // listening to the button.
    const QSignalBlocker bloque(bouton);
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted for
    // the change and then restored. While it is lifted, siblings are not unchecked either, so
    // callers set both buttons of a pair.
    const bool exclusif = bouton->autoExclusive();
    bouton->setAutoExclusive(false);
    bouton->setChecked(coche);
    bouton->setAutoExclusive(exclusif);
}

// Where a docked panel came from, to put it back.
struct TPlaceSupplement
{
    // Guarded pointers become null when the parent or layout is destroyed, and RemetSupplement
    // then leaves the panel where it is.
    QPointer<QWidget> Parent;
    QPointer<QBoxLayout> Layout;
    int Index = -1;
    int Etirement = 0;
};

// Moves a panel into another container and records in place where it came from. A negative index
// appends it. The counterpart is RemetSupplement, which consumes the record.
void DeplaceSupplement(QWidget *panneau, QWidget *cible, int index, TPlaceSupplement &place)
{
    // A panel already docked is left alone; recording again would replace its original place with
    // the docked one and make the way back impossible.
    QWidget *parent = panneau->parentWidget();
    if (parent == cible)
        return;
    if (auto *layout = parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr) {
        // indexOf sees just the items held directly by this layout, which is why a search through
        // the nested ones follows when it gives -1.
        int trouve = layout->indexOf(panneau);
        // The panel may sit in a nested layout of its parent.
        QBoxLayout *porteur = layout;
        if (trouve < 0)
            for (QBoxLayout *l : parent->findChildren<QBoxLayout *>())
                if ((trouve = l->indexOf(panneau)) >= 0) {
                    porteur = l;
                    break;
                }
        // The index and stretch are read before the removal, since both are lost once the panel
        // leaves the layout. If no layout holds the panel, the record stays as it was.
        if (trouve >= 0) {
            place.Parent = parent;
            place.Layout = porteur;
            place.Index = trouve;
            place.Etirement = porteur->stretch(trouve);
            porteur->removeWidget(panneau);
        }
    }
    panneau->setParent(cible);
    if (auto *l = qobject_cast<QBoxLayout *>(cible->layout()))
        l->insertWidget(index < 0 ? l->count() : index, panneau);
    // Changing a widget's parent hides it, so it has to be shown again.
    panneau->show();
}

// Puts a docked panel back in its recorded layout, with its former position and stretch. It does
// nothing when no place is recorded or the panel is already home, so it can be called without a
// prior docking.
void RemetSupplement(QWidget *panneau, TPlaceSupplement &place)
{
    if (!place.Parent || !place.Layout || panneau->parentWidget() == place.Parent)
        return;
    if (auto *l = panneau->parentWidget() ? qobject_cast<QBoxLayout *>(panneau->parentWidget()->layout()) : nullptr)
        l->removeWidget(panneau);
    panneau->setParent(place.Parent);
    // The layout may have lost items in the meantime: a recorded index of 3 in a layout that now
    // holds 2 items becomes 2, which is the end.
    place.Layout->insertWidget(qMin(place.Index, place.Layout->count()), panneau, place.Etirement);
    panneau->show();
    // Emptying the record makes a second call do nothing until the next docking.
    place = TPlaceSupplement{};
}

// Keeps one record per window, created empty on first access. The returned reference should be
// used at once, as a later insertion in the hash can invalidate it.
TPlaceSupplement &PlaceSupplement(const TFrmBulletinEleve *fenetre)
{
    static QHash<const TFrmBulletinEleve *, TPlaceSupplement> places;
    return places[fenetre];
}

// A separate table from PlaceSupplement, because both panels are docked at the same time and each
// needs its own way back.
TPlaceSupplement &PlaceInfoEleve(const TFrmBulletinEleve *fenetre)
{
    static QHash<const TFrmBulletinEleve *, TPlaceSupplement> places;
    return places[fenetre];
}

} // namespace

// Builds the certificate scroll area and the docking containers, then wires the editing fields.
// The fields save when they lose the focus, and one shared filter handles that together with the
// special keys.
void TFrmBulletinEleve::ConnecteSupplement()
{
    if (auto *titre = PanMotivation->findChild<QLabel *>())
        titre->setText(QStringLiteral(" Motivation de la décision (4 lignes maximum)"));

    // The certificate panel: a scroll box whose lines are placed by hand.
    auto *l = new QVBoxLayout(PanCertificat);
    l->setContentsMargins(0, 0, 0, 0);
    sbCertificat = new QScrollArea(PanCertificat);
    sbCertificat->setObjectName(QStringLiteral("sbCertificat"));
    // The content keeps the size given by code instead of following the viewport, as no layout
    // computes the size of lines placed by hand.
    sbCertificat->setWidgetResizable(false);
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("sbCertificatContenu"));
    contenu->resize(460, 10);
    sbCertificat->setWidget(contenu);
    l->addWidget(sbCertificat);

    // The modules view's panels that receive the supplement when docked.
    auto *modules = qobject_cast<QVBoxLayout *>(PanModule->layout());
    // The container starts hidden and is shown by DockSupplement when the pupil's information
    // panel moves into it.
    PanTopModule = new QWidget(PanModule);
    PanTopModule->setObjectName(QStringLiteral("PanTopModule"));
    PanTopModule->setFixedHeight(kHauteurTopModule);
    new QVBoxLayout(PanTopModule);
    PanTopModule->layout()->setContentsMargins(0, 0, 0, 0);
    PanTopModule->hide();
    PanDetailModuleTitre = new QLabel(QStringLiteral("Détail du module"), PanModule);
    PanDetailModuleTitre->setObjectName(QStringLiteral("PanDetailModuleTitre"));
    PanDetailModuleMain = new QWidget(PanModule);
    PanDetailModuleMain->setObjectName(QStringLiteral("PanDetailModuleMain"));
    new QVBoxLayout(PanDetailModuleMain);
    PanDetailModuleMain->layout()->setContentsMargins(0, 0, 0, 0);
    if (modules) {
        modules->insertWidget(0, PanTopModule);
        modules->addWidget(PanDetailModuleTitre);
        modules->addWidget(PanDetailModuleMain);
    }

    auto *filtre = new TFiltreSupplement(this, [this](QObject *objet, QEvent *e) {
        // The fields are saved on leaving them, and false is returned so that the widget still
        // processes its own loss of focus.
        if (e->type() == QEvent::FocusOut) {
            if (objet == memMotivation)
                memMotivationExit();
            else if (objet == memDecisionSpecialise || objet == memJuryQualificationSpecial)
                memDecisionSpecialiseExit();
            return false;
        }
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *touche = static_cast<QKeyEvent *>(e);
        if (objet == memMotivation && (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter)) {
            // The text is saved as it stands before the key is applied. With three lines Enter
            // goes through and starts the fourth; with four, 4 > 3 and the key is swallowed.
            memMotivationExit();
            // Four lines at most: Enter is refused once there are four.
            return memMotivation->document()->blockCount() > 3;
        }
        // Delete on either button withdraws the answer. The value 0 is stored first, so if that
        // fails the buttons keep showing the previous answer.
        if ((objet == rbOui || objet == rbNOn) && touche->key() == Qt::Key_Delete) {
            if (EleveCourant) {
                try {
                    EleveCourant->SetStageEffectue(AnneeCourante(), 0);
                    CocheSupplement(rbOui, false);
                    CocheSupplement(rbNOn, false);
                } catch (const Exception &erreur) {
                    ShowError(erreur.Message());
                }
            }
            // The key is consumed even when no pupil is selected.
            return true;
        }
        return false;
    });
    for (QObject *o : std::initializer_list<QObject *>{memMotivation, rbOui, rbNOn, memDecisionSpecialise,
                                                       memJuryQualificationSpecial})
        o->installEventFilter(filtre);
    connect(rbOui, &QRadioButton::clicked, this, &TFrmBulletinEleve::rbOuiClick);
    connect(rbNOn, &QRadioButton::clicked, this, &TFrmBulletinEleve::rbNOnClick);
    // The two extension choices are part of the specialised decision, so a click saves the whole
    // decision just as leaving its text fields does.
    connect(RbProlongPhaseOui, &QRadioButton::clicked, this, &TFrmBulletinEleve::memDecisionSpecialiseExit);
    connect(RbProlongPhaseNon, &QRadioButton::clicked, this, &TFrmBulletinEleve::memDecisionSpecialiseExit);
    // The tables are keyed by address, and a later window could be created at the same one.
    // Emptying the records keeps it from inheriting places that belonged to this window. By then
    // the pointer serves merely as a key.
    connect(this, &QObject::destroyed, [this] {
        PlaceSupplement(this) = TPlaceSupplement{};
        PlaceInfoEleve(this) = TPlaceSupplement{};
    });
}

// ---------------------------------------------------------------- motivation

void TFrmBulletinEleve::btnMotivationClick()
{
    // Brings the motivation to the front of the supplement area. When the certificate button is
    // not checked, the decision buttons are rebuilt as well and the pupil's decision is shown on
    // them.
    PanMotivation->raise();
    AjusteSupplement();
    if (!btnCertificat->isChecked() && ClasseCourante && EleveCourant) {
        BuildDecisionButtons(CodeClasseEleve(), false);
        ShowDecision(EleveCourant);
    }
}

// Saves the motivation if it differs from the stored text. It is called on focus loss and on each
// Enter, so the comparison avoids writing the same text again.
void TFrmBulletinEleve::memMotivationExit()
{
    if (!EleveCourant)
        return;
    const QString texte = memMotivation->toPlainText();
    if (texte == EleveCourant->GetEtude().MOTIVATION)
        return;
    try {
        EleveCourant->SetMotivation(AnneeCourante(), texte);
    } catch (const Exception &erreur) {
        // The stored text comes back; what was typed stays in the message.
        ShowError(erreur.Message());
        memMotivation->setPlainText(EleveCourant->GetEtude().MOTIVATION);
    }
}

// ---------------------------------------------------------------- internships

void TFrmBulletinEleve::ShowPanStage(TBulletinEleve *bulletin)
{
    if (!EleveCourant) {
        PanStage->hide();
        return;
    }
    TModeleBulletin *modele = bulletin ? bulletin->GetModeleBulletin() : nullptr;
    bool visible = modele && IsBulletinModelSetAny(modele->Id);
    const tEtudeEleve etude = EleveCourant->GetEtude();
    // Phases 2 and 3 show the panel and phase 1 hides it, whatever the model says. Any other
    // value, an empty one included, leaves the model's answer. Surrounding spaces are ignored, so
    // " 2 " counts as 2.
    const QString phase = etude.PHASE_SP.trimmed();
    if (phase == QLatin1String("2") || phase == QLatin1String("3"))
        visible = true;
    else if (phase == QLatin1String("1"))
        visible = false;
    PanStage->setVisible(visible);
    if (!visible)
        return;
    // The stored value is 1 for yes and 2 for no. Any other value, such as the 0 written by the
    // Delete key, leaves both buttons unchecked.
    CocheSupplement(rbOui, etude.STAGE_EFFECTUE == 1);
    CocheSupplement(rbNOn, etude.STAGE_EFFECTUE == 2);
}

void TFrmBulletinEleve::rbOuiClick()
{
    if (!EleveCourant)
        return;
    try {
        EleveCourant->SetStageEffectue(AnneeCourante(), 1);
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
    }
    // Runs after a failure too, so the buttons return to what is stored instead of keeping the
    // click.
    ShowPanStage(BulletinAffiche);
}

// Unlike yes, a click on no works as a toggle and can withdraw the answer.
void TFrmBulletinEleve::rbNOnClick()
{
    if (!EleveCourant)
        return;
    // If 2 is already stored the click writes 0; from 0 or 1 it writes 2.
    const int valeur = EleveCourant->GetEtude().STAGE_EFFECTUE == 2 ? 0 : 2;
    try {
        EleveCourant->SetStageEffectue(AnneeCourante(), valeur);
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
    }
    // The value is read again after the attempt, so both buttons reflect the pupil's record
    // whether or not the write succeeded.
    const int stocke = EleveCourant->GetEtude().STAGE_EFFECTUE;
    CocheSupplement(rbOui, stocke == 1);
    CocheSupplement(rbNOn, stocke == 2);
}

// ---------------------------------------------------------------- specialised decision

void TFrmBulletinEleve::AfficheDecisionSpecialise(int moment)
{
    const QSignalBlocker b1(memDecisionSpecialise);
    const QSignalBlocker b2(memJuryQualificationSpecial);
    memDecisionSpecialise->clear();
    memJuryQualificationSpecial->clear();
    CocheSupplement(RbProlongPhaseOui, false);
    CocheSupplement(RbProlongPhaseNon, false);
    // Moments start at 1; zero or less means that none is selected.
    if (!EleveCourant || moment <= 0)
        return;
    try {
        TDecisionsEleve *decisions = EleveCourant->GetDecisionsSpecialise();
        const TDecisionEleve *d = decisions ? decisions->FindByMoment(moment) : nullptr;
        if (!d)
            return;
        memDecisionSpecialise->setPlainText(d->COMMENTAIRE);
        memJuryQualificationSpecial->setPlainText(d->DECISION_QUALIFICATION);
        CocheSupplement(RbProlongPhaseOui, d->TYPE_PROLONGATION == 1);
        CocheSupplement(RbProlongPhaseNon, d->TYPE_PROLONGATION == 2);
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
    }
}

// Saves the specialised decision from all its fields at once, whichever field triggered the call.
// An existing decision is changed in place, after a copy has been taken to undo the change if
// saving fails.
void TFrmBulletinEleve::memDecisionSpecialiseExit()
{
    // The moment being edited travels in the "tag" property of the text field. A missing property
    // converts to 0 and ends the call.
    const int moment = memDecisionSpecialise->property("tag").toInt();
    if (!EleveCourant || moment <= 0)
        return;
    TDecisionsEleve *decisions = nullptr;
    try {
        decisions = EleveCourant->GetDecisionsSpecialise();
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
        return;
    }
    if (!decisions)
        return;
    TDecisionEleve *d = decisions->FindByMoment(moment);
    const bool nouvelle = !d;
    // This copy must be taken before the fields are overwritten, as it is the source for the
    // rollback below.
    TDecisionEleve avant;
    if (d)
        avant = *d;
    else
        d = new TDecisionEleve;
    // The encoding is the one AfficheDecisionSpecialise reads back: 1 for yes, 2 for no, 0 when
    // neither is checked.
    const int prolongation = RbProlongPhaseOui->isChecked() ? 1 : RbProlongPhaseNon->isChecked() ? 2 : 0;
    // Moving the focus through unchanged fields must not cause a write. The test covers existing
    // decisions, as a new one has nothing to be compared with.
    if (!nouvelle && d->COMMENTAIRE == memDecisionSpecialise->toPlainText() &&
        d->DECISION_QUALIFICATION == memJuryQualificationSpecial->toPlainText() && d->TYPE_PROLONGATION == prolongation)
        return;
    d->TYPE_MOMENT = moment;
    d->COMMENTAIRE = memDecisionSpecialise->toPlainText();
    d->DECISION_QUALIFICATION = memJuryQualificationSpecial->toPlainText();
    d->TYPE_PROLONGATION = prolongation;
    try {
        // Add returns the object to go on with, so the pointer is replaced by its result rather
        // than assumed to be the same.
        d = decisions->Add(d);
        decisions->Save();
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
        // The object belongs to the list and was already modified, so without this the unsaved
        // values would remain in memory and look stored. The form is then filled again from the
        // list.
        if (!nouvelle) {
            d->COMMENTAIRE = avant.COMMENTAIRE;
            d->DECISION_QUALIFICATION = avant.DECISION_QUALIFICATION;
            d->TYPE_PROLONGATION = avant.TYPE_PROLONGATION;
        }
        AfficheDecisionSpecialise(moment);
    }
}

// ---------------------------------------------------------------- certificates

void TFrmBulletinEleve::btnCertificatClick()
{
    // Brings the certificate panel forward and refreshes it. When the button has just been
    // released, AfficheCertificats merely empties the panel and the decision buttons come back.
    PanCertificat->raise();
    AjusteSupplement();
    AfficheCertificats(EleveCourant);
    if (!btnCertificat->isChecked() && EleveCourant) {
        BuildDecisionButtons(CodeClasseEleve(), false);
        ShowDecision(EleveCourant);
    }
}

// Rebuilds the certificate lines from scratch for a pupil. The rules of the school and the pupil's
// data are gathered in one context, LignesCertificats turns it into lines, and
// ConstruitLignesCertificats makes the widgets.
void TFrmBulletinEleve::AfficheCertificats(TEleve *eleve)
{
    // Direct children are enough, since deleting a line deletes the buttons inside it. A recursive
    // list would hold those buttons too and delete them twice.
    QWidget *contenu = sbCertificat->widget();
    for (QWidget *w : contenu->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete w;
    contenu->resize(460, 10);
    // Built when the panel shows: its button rebuilds it when pressed.
    if (!eleve || !Ecole || !btnCertificat->isChecked())
        return;
    try {
        const tEtudeEleve etude = eleve->GetEtude();
        TContextePanneauCertificats c;
        // The pupil's class takes precedence for level and type of teaching; the study record
        // stands in when there is no class.
        c.Niveau = eleve->Classe ? eleve->Classe->Niveau : etude.NIVEAU;
        c.TypeEnseignement = eleve->Classe ? eleve->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
        TParamDiplomes *parametres = Ecole->GetParamDiplomes();
        // Zero means that no result type is allowed for this level and teaching, or that there are
        // no settings; the panel then stays empty.
        c.TypesPermis = parametres ? parametres->GetTypesResultat(c.Niveau, c.TypeEnseignement) : 0;
        if (c.TypesPermis == 0)
            return;
        TParamResultatDiplomes *resultats = Ecole->GetParamResultatDiplomes();
        // Without settings, or without an entry for the type, each result is refused.
        c.ResultatPermis = [resultats](int type, int resultat) {
            const TParamResultatDiplome *p = resultats ? resultats->FindByType(type) : nullptr;
            return p && p->Accepte(resultat);
        };
        c.Diplome = [eleve](int type) -> const TDiplome * { return eleve->FindDiplome(type); };
        c.Article45 = etude.FlgArticle45;
        c.AnneeScolaire = eleve->AnneeScolaire;
        c.Session = SessionCourante == 2 ? 2 : 1;
        // The displayed card belongs to the current pupil, so its model is not used for another
        // one.
        TBulletinEleve *bulletin = eleve == EleveCourant ? BulletinAffiche : nullptr;
        if (bulletin && bulletin->GetModeleBulletin())
            c.Modele = bulletin->GetModeleBulletin()->Id;

        ConstruitLignesCertificats(contenu, LignesCertificats(c),
                                   [this](QRadioButton *radio) { CertificatMouseDown(radio); });
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
    }
}

// Translates a click into a certificate and a result. The certificate type is the tag of the line
// that holds the button and the result is the tag of the button itself, so lines must be built
// with both.
void TFrmBulletinEleve::CertificatMouseDown(QAbstractButton *bouton)
{
    if (!bouton || !EleveCourant || !bouton->parentWidget())
        return;
    const int type = bouton->parentWidget()->property("tag").toInt();
    const int resultat = bouton->property("tag").toInt();
    SetCertificatResultat(EleveCourant, type, bouton, SessionCourante == 1 ? 1 : 2, resultat);
}

bool TFrmBulletinEleve::SetCertificatResultat(TEleve *eleve, int typeCertificat, QAbstractButton *bouton,
                                              int session, int resultat)
{
    // Stores a result for one certificate, asking for the qualification profiles when there is a
    // choice. True is returned once the save has gone through; a missing pupil or school, a
    // cancelled choice or an error gives false. The button may be null, and then there is no
    // display to restore on cancel.
    if (!eleve || !Ecole)
        return false;
    try {
        TDiplome *diplome = eleve->FindDiplome(typeCertificat);
        QStringList profils;
        bool profilsPris = false;
        // The profiles matter for an obtained qualification certificate, and for school years
        // after 2024: 2024 skips the question, 2025 asks it.
        if (typeCertificat == CertificatQualification && resultat == ResultatObtenu && eleve->AnneeScolaire > 2024) {
            const tEtudeEleve etude = eleve->GetEtude();
            QStringList offerts;
            if (TListeUAA *uaa = Ecole->GetListeUAA())
                uaa->ListeProfils(eleve->GetCodeOptionGroupe(), etude.TYPE_ENSEIGNEMENT, etude.NIVEAU,
                                  eleve->AnneeScolaire, etude.CLASSE_CODE, offerts);
            // With no profile or a single one there is nothing to choose, and the names already
            // stored are left untouched.
            if (offerts.size() > 1) {
                TFrmChoixCertificat choix(this);
                choix.SetCertificats(offerts, diplome ? diplome->GetNomsCQ() : QStringList(), eleve->GetNomPrenom());
                // The question comes before any change to the diploma, so cancelling has just the
                // buttons to put back.
                if (choix.ShowModal() != QDialog::Accepted) {
                    if (bouton) {
                        CocheSupplement(bouton, false);
                        // The stored result, which the click unchecked, shows again.
                        if (diplome && bouton->parentWidget())
                            for (QAbstractButton *autre : bouton->parentWidget()->findChildren<QAbstractButton *>())
                                if (autre->property("tag").toInt() == diplome->TYPE_RESULTAT)
                                    CocheSupplement(autre, true);
                    }
                    return false;
                }
                choix.GetCertificats(profils);
                profilsPris = true;
            }
        }
        TDiplomes *diplomes = eleve->GetDiplomes();
        // An existing diploma is updated in place; otherwise one is created with the same result
        // and session.
        if (diplome) {
            diplome->TYPE_RESULTAT = static_cast<std::uint8_t>(resultat);
            diplome->TYPE_SESSION = static_cast<std::uint8_t>(session);
        } else {
            diplome = eleve->GetOrCreateDiplome(typeCertificat, resultat, session);
        }
        // The flag tells a choice that was made from one that was never asked, which an empty list
        // could not do. The list is cut to NombreProfilsCertificat entries at most.
        if (profilsPris)
            diplome->SetNomsCQ(profils.mid(0, NombreProfilsCertificat));
        // As with the decisions, the pointer returned by Add is the one to keep, and nothing is
        // written before Save.
        diplome = diplomes->Add(diplome);
        diplomes->Save();
        return true;
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
        // The panel shows what is stored.
        if (eleve == EleveCourant)
            AfficheCertificats(eleve);
        return false;
    }
}

// ---------------------------------------------------------------- docking

void TFrmBulletinEleve::DockSupplement()
{
    // Docking applies to deliberation mode with the modules view in front. A negative
    // OngletModules is ruled out first, so that it cannot be matched by Vue().
    if (!ModeDeliberation || OngletModules < 0 || Vue() != OngletModules)
        return;
    PanDetailModuleTitre->hide();
    // Each panel has its own record, filled here and used by UndockSupplement. A repeated call
    // finds the panels already in place and changes nothing.
    DeplaceSupplement(PanSupplement, PanDetailModuleMain, -1, PlaceSupplement(this));
    DeplaceSupplement(PanInfoEleve, PanTopModule, -1, PlaceInfoEleve(this));
    PanTopModule->show();
    PanDetailModuleMain->show();
}

// Returns both panels to where DockSupplement took them from. It also works when nothing was
// docked, as RemetSupplement then has no record to follow.
void TFrmBulletinEleve::UndockSupplement()
{
    PanDetailModuleTitre->show();
    RemetSupplement(PanSupplement, PlaceSupplement(this));
    RemetSupplement(PanInfoEleve, PlaceInfoEleve(this));
    PanTopModule->hide();
    // This comes last because putting the panel back shows it, while outside deliberation mode it
    // must be hidden.
    PanInfoEleve->setVisible(ModeDeliberation);
}

// ---------------------------------------------------------------- prints

namespace {

// Gathers what the prints need from the window's current state, so that the printing functions do
// not depend on the window's controls.
TContexteCertificats ContexteImpressionFenetre(TFrmBulletinEleve &f)
{
    TContexteCertificats c;
    c.Ecole = f.Ecole;
    c.Session = f.SessionCourante == 2 ? 2 : 1;
    // isVisibleTo asks whether the picker would show if the window did, so a hidden window does
    // not count as a hidden signature date. The calendar toggle of the pupil panel is what changes
    // it.
    c.SignatureVisible = f.DateTimePicker1 && f.DateTimePicker1->isVisibleTo(&f);
    if (f.DateTimePicker1)
        c.DateSignature = TDateTime::FromDate(f.DateTimePicker1->date());
    c.Aujourdhui = Clock::Today();
    c.EleveAffiche = f.EleveCourant;
    const TFrmMain *main = TFrmMain::Instance();
    // The debug setting follows the visibility of the main window's debug menu, and is false when
    // there is no main window.
    c.Debug = main && main->mnuDebug && main->mnuDebug->menuAction()->isVisible();
    c.Avertit = [](const QString &texte) { ShowWarning(texte); };
    c.Progression = &ProgressionDeliberations;
    return c;
}

void MontreDocumentsDeliberation(TFrmBulletinEleve &f, TDocumentsDeliberation &run)
{
    TForm2 apercu(&f);
    // An empty run shows the preview with its empty-state caption: an empty
    // composite cannot be prepared.
    if (run.Count() == 0) {
        apercu.lblVide->setText(QStringLiteral("Il n'y a aucune information à imprimer"));
        apercu.Montre();
        return;
    }
    // The preview opens when the composite was accepted, and stays closed otherwise.
    if (apercu.AfficheComposite(run.Composite()))
        apercu.Montre();
}

} // namespace

// Prints certificates in one of two ways. With a run supplied, the documents are added to it and
// the caller handles the display; without one, a local run is filled and previewed here.
void TFrmBulletinEleve::PrintCertificats(const QList<TEleve *> &eleves, const QString &filtre, int attestationId,
                                         bool toutesSessions, TDocumentsDeliberation *run)
{
    TContexteCertificats c = ContexteImpressionFenetre(*this);
    TDocumentsDeliberation propre;
    // The reference hides which of the two runs is used, so the printing call is the same in both
    // cases.
    TDocumentsDeliberation &documents = run ? *run : propre;
    try {
        ImprimeCertificats(c, eleves, filtre, attestationId, toutesSessions, documents);
    } catch (const Exception &erreur) {
        // After an error no preview opens, even if some documents had already been added.
        ShowError(erreur.Message());
        return;
    }
    // An empty run shows an empty preview.
    if (!run)
        MontreDocumentsDeliberation(*this, propre);
}

void TFrmBulletinEleve::PrintDecisionsFinAnnee(const QList<TEleve *> &eleves, const QString &filtre,
                                               bool toutesSessions, TDocumentsDeliberation *run)
{
    Q_UNUSED(filtre);
    // The run is chosen as in PrintCertificats: the caller's if there is one, a local one
    // otherwise.
    TContexteCertificats c = ContexteImpressionFenetre(*this);
    TDocumentsDeliberation propre;
    TDocumentsDeliberation &documents = run ? *run : propre;
    int n = 0;
    try {
        n = ImprimeDecisionsFinAnnee(c, eleves, toutesSessions, documents);
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
        return;
    }
    // With a shared run, even an empty result stays silent here, since the caller may be adding
    // other documents to it.
    if (run)
        return;
    // When no decision was printed a message replaces the preview, whereas PrintCertificats opens
    // an empty one.
    if (n == 0) {
        ShowInfo(kAucuneDecisionSession);
        return;
    }
    MontreDocumentsDeliberation(*this, propre);
}
