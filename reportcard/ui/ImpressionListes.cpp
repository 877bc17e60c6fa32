/*
 * Turns one deliberation list into either a message box or a previewed print.
 * AjouteListeDeliberation makes the choice, and its result tells ImprimeListeDeliberation whether
 * the run holds a report worth previewing.
 */
#include "reportcard/ui/ImpressionListes.h"

#include "core/base/Messages.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/ImpressionDeliberation.h"

bool AjouteListeDeliberation(TImpressionDeliberation &run, const TListeDeliberation &liste)
{
    switch (liste.Boite) {
    case TBoiteListe::Aucune:
        break;
    case TBoiteListe::Avertissement:
        ShowWarning(liste.Texte);
        return false;
    case TBoiteListe::Information:
        ShowInfo(liste.Texte);
        return false;
    case TBoiteListe::Message:
        ShowMessage(liste.Texte);
        return false;
    }
    // A list whose template is missing prints nothing.
    if (liste.Gabarit.isEmpty())
        return false;
    TRapportListe &rapport = run.Ajoute(liste);
    rapport.SetVariable(QStringLiteral("NomRapport"), liste.Titre);
    return true;
}

void ImprimeListeDeliberation(QWidget *owner, const TListeDeliberation &liste)
{
    // Declared before the preview so that it is destroyed after it: the composite on show draws on
    // reports and trees that this run owns.
    TImpressionDeliberation run;
    if (!AjouteListeDeliberation(run, liste))
        return;
    TForm2 apercu(owner);
    if (apercu.AfficheComposite(run.Composite(liste.Titre)))
        apercu.Montre();
}
