// The samples of the pass over groups: one sample per group of the group
// structure, pooling the data of the group's samples, in a flat structure of
// one group.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "population/popbase_convert.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"

void Project::poolSamplesInGroups(Samples const& input, Structure const& grouping, Samples& pooled,
                                  Structure& flat) {
    const int nb_groups = grouping.nb_groups;
    flat.groups.assign(1, TGroup());
    flat.group_sizes.assign(1, 0);

    ProfileSettings profile = input; // the input collection's profile
    for (int g = 0; g < nb_groups; ++g) {
        const my_string name(("Group" + std::to_string(g + 1)).c_str());
        Population group(name, g, profile);
        group.is_group = true;
        pooled.sample_list.Add(typed_sample(DataType, group).release());
    }
    for (int g = 0; g < nb_groups; ++g) {
        Population& group = *pooled.sample_list[g];
        const TGroup& members = grouping.groups[static_cast<size_t>(g)];
        for (int k = 0; k < members.GetItemsInContainer(); ++k) {
            group += *members[k];
        }
    }
    if (GenotypicData != 0) {
        // The list counts every gene copy of the project once, whatever the
        // form of the data, as haplotypes are counted when they are read:
        // the copies of the samples in no group among them, in the samples'
        // order. Once the samples' own genotypes are converted, the list
        // already counts them; else they are counted now, without being
        // converted, so that the pass over the samples converts them as it
        // does without this pass. The pooled groups hold the same copies
        // again, and their conversion adds no count to the list.
        if (phenotypes_converted == 0) {
            DefinitionsByText definitions(haplo_list);
            for (Population* sample : input.sample_list) {
                sample->count_gene_copies(definitions, &run_settings);
            }
        }
        const std::vector<std::int64_t> counted = haplo_list.total_counts();
        (void)pooled.phen_to_gam(&haplo_list, this, &run_settings, gene_copy_analyses_bytes());
        haplo_list.set_total_counts(counted);
        phenotypes_converted = 1;
    }
    for (int g = 0; g < nb_groups; ++g) {
        flat.groups[0].Add(pooled.sample_list[g]);
    }
    flat.nb_groups = 1;
    flat.structure_name = "Pooled flat structure";
    flat.nb_grouped_samples = nb_groups;
    flat.group_sizes[0] = nb_groups;
}
