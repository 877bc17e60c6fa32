/*
 * Turns page names into wizard pages and lets the wizard work with a few of them without knowing
 * their concrete types. Creation goes through a table from name to constructor. The other
 * functions start from a general page pointer, cast it to the concrete class and go on only when
 * the cast succeeds. The name strings are therefore the link between the table and later lookups
 * through the wizard's Page().
 */
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/PagePreInscription.h"
#include "students/ui/PreInscription_Etudes.h"
#include "students/ui/PreInscription_Identite.h"
#include "students/ui/PreInscription_Pages.h"

#include <functional>

TPagePreInscription *CreePagePreInscription(const QString &nom, TEtatPreInscription &etat, QWidget *parent)
{
    using TFabrique = std::function<TPagePreInscription *(TEtatPreInscription &, QWidget *)>;
    // Built once, on the first call, and shared by later ones. A key must match the name used to
    // look the page up afterwards: "wmCantineScolaire", for example, serves both here and in
    // ChoixDocumentsPreInscription.
    static const QHash<QString, TFabrique> fabriques{
        {QStringLiteral("wpInformationEleve"), [](auto &e, auto *p) { return new TPagePreInscriptionEleve(e, p); }},
        {QStringLiteral("wpInformationResponsable1"),
         [](auto &e, auto *p) { return new TPagePreInscriptionResponsable1(e, p); }},
        {QStringLiteral("wpInformationResponsable2"),
         [](auto &e, auto *p) { return new TPagePreInscriptionResponsable2(e, p); }},
        {QStringLiteral("wpInformationEtudes"), [](auto &e, auto *p) { return new TPagePreInscriptionEtudes(e, p); }},
        {QStringLiteral("wmInfoSortie"), [](auto &e, auto *p) { return new TPagePreInscriptionSorties(e, p); }},
        {QStringLiteral("wmTransport"), [](auto &e, auto *p) { return new TPagePreInscriptionTransport(e, p); }},
        {QStringLiteral("wmInfoSante1"), [](auto &e, auto *p) { return new TPagePreInscriptionSante1(e, p); }},
        {QStringLiteral("wmInfoSante2"), [](auto &e, auto *p) { return new TPagePreInscriptionSante2(e, p); }},
        {QStringLiteral("wmDroitImage"), [](auto &e, auto *p) { return new TPagePreInscriptionDroitImage(e, p); }},
        {QStringLiteral("wmInfoSupplementaire"), [](auto &e, auto *p) { return new TPagePreInscriptionNotes(e, p); }},
        {QStringLiteral("wpAncienneEcole"),
         [](auto &e, auto *p) { return new TPagePreInscriptionAncienneEcole(e, p); }},
        {QStringLiteral("wpCarteEtudiant"), [](auto &e, auto *p) { return new TPagePreInscriptionCarte(e, p); }},
        {QStringLiteral("wmCantineScolaire"), [](auto &e, auto *p) { return new TPagePreInscriptionCantine(e, p); }},
        {QStringLiteral("wpDocuments"), [](auto &e, auto *p) { return new TPagePreInscriptionDocuments(e, p); }},
        {QStringLiteral("wmDocumentsOfficiels"),
         [](auto &e, auto *p) { return new TPagePreInscriptionDocumentsOfficiels(e, p); }},
    };
    const auto fabrique = fabriques.constFind(nom);
    // A name absent from the table gives a null pointer, which the caller has to test.
    return fabrique == fabriques.constEnd() ? nullptr : (*fabrique)(etat, parent);
}

void PreparePageEtudes(TPagePreInscription *page, TEcole *travail, bool changementClasse, TDateTime date,
                       QString &titre, QString &sousTitre)
{
    // A null page or one of another type ends here, with titre and sousTitre left as the caller
    // passed them.
    auto *etudes = dynamic_cast<TPagePreInscriptionEtudes *>(page);
    if (!etudes)
        return;
    etudes->PrepareOperation(travail, changementClasse, date);
    // Read after PrepareOperation, because the two texts belong to the route it has just prepared.
    titre = etudes->Titre();
    sousTitre = etudes->SousTitre();
}

TChoixDocumentsPreInscription ChoixDocumentsPreInscription(const TFrmAssistantPreInscription &wizard)
{
    // The three pages add to this one object in turn. A page that is missing adds nothing, so its
    // part keeps the initial values.
    TChoixDocumentsPreInscription choix;
    if (auto *p = dynamic_cast<TPagePreInscriptionCantine *>(wizard.Page(QStringLiteral("wmCantineScolaire"))))
        p->AjouteChoix(choix);
    if (auto *p = dynamic_cast<TPagePreInscriptionDocuments *>(wizard.Page(QStringLiteral("wpDocuments"))))
        p->AjouteChoix(choix);
    if (auto *p = dynamic_cast<TPagePreInscriptionDocumentsOfficiels *>(
            wizard.Page(QStringLiteral("wmDocumentsOfficiels"))))
        p->AjouteChoix(choix);
    return choix;
}
