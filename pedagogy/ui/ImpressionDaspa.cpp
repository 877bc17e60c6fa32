#include "pedagogy/ui/ImpressionDaspa.h"

#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/ImpressionDaspa.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "platform/report/ReportEngine.h"

#include <memory>
#include <vector>

namespace ImpressionDaspa {

namespace {

void AjouteLigneDaspa(TRapport2 &rapport, TRapportNode *parent, const TLigneFeuille &ligne)
{
    TRapportNode *n = rapport.AddNode(parent, ligne.Titre);
    for (const auto &v : ligne.Valeurs)
        n->SetVariable(v.first, v.second);
    for (const TLigneFeuille &d : ligne.Details)
        AjouteLigneDaspa(rapport, n, d);
}

} // namespace

QStringList NomsRapports(const TEcole &ecole)
{
    return NomsRapports(ecole.GetLibelleAnneeScolaire());
}

void CochesDaspa(TReport &rapport)
{
    TReport *r = &rapport;
    rapport.OnEnterRect = [precedent = rapport.OnEnterRect, r](TReportView &view) {
        if (precedent)
            precedent(view);
        if (!view.name.startsWith(QLatin1String("Coche_")))
            return;
        const int fin = int(view.name.lastIndexOf(QLatin1Char('_')));
        const QString nom = view.name.mid(6, fin - 6);
        const QString valeur = view.name.mid(fin + 1);
        view.text = r->ResolveValue(nom) == valeur ? QStringLiteral("X") : QString();
    };
}

int PrintReports(TEcole &ecole, int index, const QList<TEleve *> &eleves, TEleve *eleveAffiche,
                 QWidget *parent)
{
    TProgressionFenetre fenetre(QStringLiteral("Impression des bulletins"),
                                QStringLiteral("Création des bulletins en cours..."), parent);
    const QList<TFeuilleDaspa> feuilles =
        FeuillesEleves(ecole, index, eleves, eleveAffiche,
                       [&fenetre](int i, int dernier, const QString &nom) { fenetre(i, dernier, nom); });
    if (feuilles.isEmpty())
        return 0;
    std::vector<std::unique_ptr<TRapport2>> rapports;
    TCompositeReport composite(QStringLiteral("Bulletin DASPA"));
    for (const TFeuilleDaspa &f : feuilles) {
        auto r =
            TRapport2::CreateNumbered(QStringLiteral("Bulletin DASPA"), ModelePedagogie(f.Modele), f.Numero);
        for (const auto &v : f.Variables)
            r->SetVariable(v.first, v.second);
        for (const TLigneFeuille &l : f.Lignes)
            AjouteLigneDaspa(*r, nullptr, l);
        CochesDaspa(r->Report());
        composite.Add(&r->Report());
        rapports.push_back(std::move(r));
    }
    composite.ShowReport();
    return int(feuilles.size());
}

} // namespace ImpressionDaspa
