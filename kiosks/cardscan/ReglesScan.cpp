/*
 * Decides what a scanned person may order and what the kiosk shows for it, in functions that keep
 * no state of their own. ComputeFlagsPersonne turns the person and the settings into flags, which
 * VerdictRepas weighs for a single meal. On the meal page the button list itself carries the
 * state: BoutonsRepas builds it, later calls disable, press or release its entries in place, and
 * TotalSelection sums it. A button counts as chosen only while both Down and Actif are set. The
 * last functions format balances, read them back and compute paging.
 */
#include "kiosks/cardscan/ReglesScan.h"

#include <cstdlib>

int OptionCategorie(const TEleveCds *eleve, const TPersonnelCds *personnel, const KioskSettings &settings)
{
    if (eleve) {
        // Billing is tested before boarding, so a billed boarder follows OptionFacturerBorne.
        if (eleve->Facturer)
            return settings.OptionFacturerBorne;
        return eleve->Interne ? settings.OptionInterneBorne : settings.OptionExterneBorne;
    }
    if (personnel)
        return settings.OptionPersonnelBorne;
    return kOptionUnRepas;
}

TFlagsPersonne ComputeFlagsPersonne(const TEleveCds *eleve, const TPersonnelCds *personnel,
                                    const KioskSettings &settings, bool payantFondamental, bool payantAutres)
{
    TFlagsPersonne f;
    // Dropped before pricing and option are worked out, so both describe the same person.
    if (eleve)
        personnel = nullptr;
    if (!eleve && !personnel)
        return f;
    TAcheteurBorne acheteur;
    acheteur.Eleve = eleve;
    acheteur.Personnel = personnel;
    // The prices of the other kiosk and of the replay, so that a meal costs
    // the same recorded here, there or replayed.
    f.Prix = SetPricingFlags(acheteur, payantFondamental, payantAutres);
    f.RepasGratuit = f.Prix.MealsNotCharged;
    f.Option = OptionCategorie(eleve, personnel, settings);
    // Option 3 sets SansLimite too: VerdictRepas then skips the one-a-day test and applies only
    // the one-per-type test.
    f.SansLimite = f.Option == kOptionSansLimite || f.Option == kOptionUnParType;
    f.UnParType = f.Option == kOptionUnParType;
    f.MultiChoix = settings.MultipleRepas && !f.UnParType;
    return f;
}

TVerdictRepas VerdictRepas(const TFlagsPersonne &flags, bool existeJour, bool existeType, Currency solde,
                           Currency prix, Currency limite)
{
    if (!flags.SansLimite && existeJour)
        return TVerdictRepas::DejaCommande;
    if (flags.UnParType && existeType)
        return TVerdictRepas::DejaCommande;
    // With a balance of 2.00 and a price of 3.50, -1.50 is left: served when the floor is -1.50,
    // refused when it is -1.00.
    if (!flags.RepasGratuit && solde - prix < limite)
        return TVerdictRepas::SoldeInsuffisant;
    return TVerdictRepas::Servi;
}

QList<TBoutonRepasScan> BoutonsRepas(const QList<TTypeRepasScan> &types, const TEleveCds *eleve,
                                     const TPersonnelCds *personnel, bool premierPresse)
{
    QList<TBoutonRepasScan> boutons;
    const auto ajoute = [&](const TTypeRepasScan &t, bool premier) {
        TBoutonRepasScan b;
        b.TypeId = t.Id;
        b.Libelle = t.Libelle;
        b.TypeFamille = t.TypeFamille;
        b.Prix = t.Montant;
        if (premier && premierPresse) {
            b.Down = true;
            b.Actif = true;
        }
        boutons << b;
    };
    for (qsizetype i = 0; i < types.size(); ++i) {
        const TTypeRepasScan &t = types[i];
        if (!t.FlgResto)
            continue;
        // Tied to the table's first row, not to the first button added: if that row is not
        // FLG_RESTO or not on the person's list, no button starts pressed.
        const bool premier = i == 0;
        if (!eleve && !personnel) {
            ajoute(t, premier);
            continue;
        }
        if (eleve) {
            // A billed boarder has both lists: the type may come twice.
            if (eleve->Interne && t.Interne)
                ajoute(t, premier);
            if (eleve->Facturer && t.Facturer)
                ajoute(t, premier);
            if (!eleve->Interne && !eleve->Facturer && t.Externe)
                ajoute(t, premier);
        } else if (t.Personnel) {
            ajoute(t, premier);
        }
    }
    return boutons;
}

bool HasBoutonActif(const QList<TBoutonRepasScan> &boutons)
{
    for (const TBoutonRepasScan &b : boutons)
        if (b.Down && b.Actif)
            return true;
    return false;
}

bool DisableRepasTropChers(QList<TBoutonRepasScan> &boutons, bool applique, Currency solde, Currency limite)
{
    // Each price is weighed alone against the whole balance, and no button is enabled again here.
    // Without `applique` the list stays as it is but the answer is still computed.
    if (applique)
        for (TBoutonRepasScan &b : boutons)
            if (solde - b.Prix < limite) {
                b.Actif = false;
                b.Enabled = false;
                b.Down = false;
            }
    return HasBoutonActif(boutons);
}

bool DisableTypesDejaPris(QList<TBoutonRepasScan> &boutons, const QSet<int> &pris)
{
    for (TBoutonRepasScan &b : boutons) {
        const bool deja = pris.contains(b.TypeId);
        // Enabled is overwritten both ways, so a button that DisableRepasTropChers switched off
        // comes back on if its type was not taken; the order of the two calls matters.
        b.Enabled = !deja;
        if (deja) {
            b.Actif = false;
            b.Down = false;
        }
    }
    return HasBoutonActif(boutons);
}

int PressRepasDefaut(QList<TBoutonRepasScan> &boutons, bool multiChoix, int defaut)
{
    if (multiChoix) {
        for (TBoutonRepasScan &b : boutons)
            if (b.Enabled) {
                b.Down = false;
                b.Actif = false;
            }
        return -1;
    }
    int choisi = -1;
    // A `defaut` of 0 means no preference. With types 4, 7 and 9, a default of 7 and 7 disabled,
    // this search finds nothing and the next one picks index 0.
    if (defaut != 0)
        for (qsizetype i = 0; i < boutons.size() && choisi < 0; ++i)
            if (boutons[i].TypeId == defaut && boutons[i].Enabled)
                choisi = int(i);
    for (qsizetype i = 0; i < boutons.size() && choisi < 0; ++i)
        if (boutons[i].Enabled)
            choisi = int(i);
    if (choisi >= 0) {
        // Down has to be set before the call, because ClickBoutonRepas releases a button it finds
        // up.
        boutons[choisi].Down = true;
        ClickBoutonRepas(boutons, choisi, false);
    }
    return choisi;
}

// Down is an input: it must already hold the button's position after the touch, and this call
// confirms or cancels it. An index outside the list changes nothing.
bool ClickBoutonRepas(QList<TBoutonRepasScan> &boutons, int index, bool multiChoix)
{
    if (index < 0 || index >= boutons.size())
        return false;
    if (!multiChoix)
        for (qsizetype i = 0; i < boutons.size(); ++i)
            if (i != index) {
                boutons[i].Down = false;
                boutons[i].Actif = false;
            }
    TBoutonRepasScan &b = boutons[index];
    if (b.Down && b.Enabled) {
        b.Actif = true;
        return true;
    }
    b.Down = false;
    b.Actif = false;
    return false;
}

Currency TotalSelection(const QList<TBoutonRepasScan> &boutons)
{
    Currency total;
    for (const TBoutonRepasScan &b : boutons)
        if (b.Down && b.Actif)
            total += b.Prix;
    return total;
}

bool RecalcRepasDisponibles(QList<TBoutonRepasScan> &boutons, int clicked, Currency soldeAffiche,
                            Currency limite, const QSet<int> &pris)
{
    // Taken once before the loop, which stays right because the loop never releases a button
    // counted in the sum. With 10.00 shown, 3.50 pressed and a floor of 0, 6.50 is left and a 7.00
    // button goes off.
    const Currency reste = soldeAffiche - TotalSelection(boutons);
    for (qsizetype i = 0; i < boutons.size(); ++i) {
        TBoutonRepasScan &b = boutons[i];
        // The button just touched keeps its state even when it was released, and chosen ones are
        // already paid for in `reste`.
        if (i == clicked || (b.Down && b.Actif))
            continue;
        if (reste - b.Prix < limite || pris.contains(b.TypeId)) {
            b.Enabled = false;
            b.Down = false;
            b.Actif = false;
        } else {
            b.Enabled = true;
        }
    }
    return HasBoutonActif(boutons);
}

namespace {

// "12,5": a plain number, the decimals it needs, a decimal comma.
QString ReglesScanNombre(Currency montant)
{
    // 12.50 becomes "12.50", "12.5", then "12,5", and 3.00 ends as "3". The comma comes last
    // because the trimming looks for a point.
    QString texte = QString::number(montant.ToDouble(), 'f', 2);
    if (texte.contains(QLatin1Char('.'))) {
        while (texte.endsWith(QLatin1Char('0')))
            texte.chop(1);
        if (texte.endsWith(QLatin1Char('.')))
            texte.chop(1);
    }
    return texte.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QStringList ListeRepasSelectionnes(const QStringList &choisis, const QList<TBoutonRepasScan> &boutons,
                                   bool gratuit)
{
    QStringList lignes;
    for (const QString &c : choisis)
        lignes << QStringLiteral("-") + c;
    if (!lignes.isEmpty())
        lignes << (gratuit ? QStringLiteral("Total : 0 €")
                           : QStringLiteral("Total : ") + ReglesScanNombre(TotalSelection(boutons)) +
                                 QStringLiteral(" €"));
    return lignes;
}

QString FormatMontantScan(Currency montant)
{
    const bool negatif = montant < Currency();
    // Raw counts ten-thousandths, so adding 50 rounds half a cent away from zero: 12.345 is
    // 123450, giving 1235 cents.
    const std::int64_t centimes = (std::llabs(montant.Raw()) + 50) / 100;
    QString entier = QString::number(centimes / 100);
    // Going from right to left keeps the positions still to come valid: "1234567" becomes
    // "1234.567", then "1.234.567".
    for (int i = int(entier.size()) - 3; i > 0; i -= 3)
        entier.insert(i, QLatin1Char('.'));
    // The sign is dropped when the amount rounds to nothing: -0.004 gives "0,00", not "-0,00".
    return (negatif && centimes != 0 ? QStringLiteral("-") : QString()) + entier + QLatin1Char(',') +
           QStringLiteral("%1").arg(centimes % 100, 2, 10, QLatin1Char('0'));
}

QString TexteNouveauSolde(Currency montant)
{
    return QStringLiteral("Nouveau solde : ") + FormatMontantScan(montant) + QStringLiteral(" €");
}

TNiveauSoldeScan NiveauSoldeScan(Currency solde, Currency limite, Currency alerte)
{
    // The floor is tested first, so it wins when the alert is set at or below it.
    if (solde <= limite)
        return TNiveauSoldeScan::Bas;
    if (solde <= alerte)
        return TNiveauSoldeScan::Alerte;
    return TNiveauSoldeScan::Normal;
}

std::optional<Currency> LitSoldeScan(const QString &texte)
{
    QString s = texte.trimmed();
    const QString prefixe = QStringLiteral("Nouveau solde :");
    if (s.startsWith(prefixe))
        s.remove(0, prefixe.size());
    // Points go before the comma becomes one, so "1.234,50 €" passes through "1234,50" to 1234.50.
    for (const char *mot : {"euros", "euro", "Euro", "s", "€", " ", "\u00a0", "."})
        s.remove(QString::fromUtf8(mot));
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double valeur = QString(s).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return Currency::FromDouble(valeur);
}

TPageRecherche PageRecherche(int total, int page)
{
    TPageRecherche p;
    p.Premier = kPhotosParPage * (page - 1);
    // With 50 people, page 3 starts at 42 and holds 8; page 4 would start at 63, and the lower
    // bound turns -13 into 0.
    p.Nombre = qBound(0, total - p.Premier, kPhotosParPage);
    p.HautVisible = total >= 20;
    p.BasVisible = total >= 20 && (page == 1 || p.Nombre >= 20);
    return p;
}

QString LibelleAnnee(int annee)
{
    return QString::number(annee) + (annee == 1 ? QStringLiteral("ere année") : QStringLiteral("e année"));
}
